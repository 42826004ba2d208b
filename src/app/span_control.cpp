/*
 * Turns menu choices, drags and wheel turns over the plot into a new span for the dB view. Every
 * route ends in SetSpan, which hands the limits to the shared view state and emits Changed only
 * when that reports true. The zoom steps read column positions in hertz from the plot and divide
 * by its bin width to get bins. Drag zoom and the menu start switched off until SetDbView turns
 * them on.
 */
#include "app/span_control.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "app/plot_view.h"
#include "display/plot.h"
#include "display/view_state.h"

namespace kalvaro {

SpanControl::SpanControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot,
                         ViewState& state, QObject* parent)
    : QObject(parent), plot_(plot), state_(state), view_(view) {
  Menu = new QMenu("Span", menu);
  Menu->setObjectName("Span1");
  menu->insertMenu(before, Menu);
  StandardSpan1 = Menu->addAction("Standard span", this, [this] {
    SetFullPreset(false);
    SetSpan(0, StandardStopBin);
  });
  StandardSpan1->setObjectName("StandardSpan1");
  FullSpan1 = Menu->addAction("Full span", this, [this] {
    SetFullPreset(true);
    SetSpan(0, NyquistBin);
  });
  FullSpan1->setObjectName("FullSpan1");
  ResetZoom1 = Menu->addAction("Reset zoom", this,
                               [this] { SetSpan(0, state_.FullPreset ? NyquistBin : StandardStopBin); });
  ResetZoom1->setObjectName("ResetZoom1");
  // The preset chosen last is ticked: "Reset zoom" returns to it.
  auto* presets = new QActionGroup(this);
  for (QAction* preset : {StandardSpan1, FullSpan1}) {
    preset->setCheckable(true);
    presets->addAction(preset);
  }
  SetFullPreset(false);
  connect(view_, &PlotView::DragZoomed, this, &SpanControl::ZoomToColumns);
  connect(view_, &PlotView::Wheeled, this, &SpanControl::ZoomAround);
  SetDbView(false);
  Retranslate();
}

void SpanControl::Retranslate() {
  Menu->setTitle(tr("Span"));
  StandardSpan1->setText(tr("Standard span"));
  FullSpan1->setText(tr("Full span"));
  ResetZoom1->setText(tr("Reset zoom"));
}

double SpanControl::StartBin() const {
  return state_.StartBin;
}

double SpanControl::StopBin() const {
  return state_.StopBin;
}

bool SpanControl::FullPreset() const {
  return state_.FullPreset;
}

// Records and ticks the preset but leaves the span alone: setChecked emits toggled, not triggered,
// so the menu handlers that call SetSpan do not run.
void SpanControl::SetFullPreset(bool full) {
  state_.FullPreset = full;
  (full ? FullSpan1 : StandardSpan1)->setChecked(true);
}

void SpanControl::SetSpan(double startBin, double stopBin) {
  if (state_.SetSpan(startBin, stopBin)) emit Changed();
}

void SpanControl::SetDbView(bool on) {
  view_->SetDragZoom(on);
  Menu->setEnabled(on);
}

void SpanControl::ZoomToColumns(int from, int to) {
  const ViewSpan& span = plot_.Span;
  const double bw = plot_.BinWidth;
  // The drag may run either way and end outside the picture; a clamped width below the threshold
  // changes nothing.
  const int left = std::clamp(std::min(from, to), 0, span.Width - 1);
  const int right = std::clamp(std::max(from, to), 0, span.Width - 1);
  if (right - left < PlotView::DragThreshold) return;
  SetSpan(span.HzAt(left) / bw, span.HzAt(right) / bw);
}

void SpanControl::ZoomAround(int x, double steps) {
  const ViewSpan& span = plot_.Span;
  const double bw = plot_.BinWidth;
  // The frequency under the pointer stays under it.
  const double pivot = span.HzAt(x) / bw;
  // With the span 0..256, the pointer at bin 64 and one step, the factor 0.8 gives 12.8..217.6;
  // bin 64 still lies a quarter of the way in. Negative steps widen the span.
  const double factor = std::pow(0.8, steps);
  const double from = state_.StartBin;
  const double to = state_.StopBin;
  const double start = from + (pivot - from) * (1 - factor);
  const double stop = start + (to - from) * factor;
  if (stop - start < NarrowestSpanBins) {
    // The pointer's share of the old span places the narrowest one, so the frequency holds its
    // place at the limit too.
    const double keep = (pivot - from) / (to - from);
    SetSpan(pivot - keep * NarrowestSpanBins, pivot + (1 - keep) * NarrowestSpanBins);
    return;
  }
  SetSpan(start, stop);
}

}  // namespace kalvaro
