#include "app/span_control.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "app/plot_view.h"
#include "display/plot.h"

namespace kalvaro {

SpanControl::SpanControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot,
                         QObject* parent)
    : QObject(parent), plot_(plot), view_(view) {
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
                               [this] { SetSpan(0, fullPreset_ ? NyquistBin : StandardStopBin); });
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

void SpanControl::SetFullPreset(bool full) {
  fullPreset_ = full;
  (full ? FullSpan1 : StandardSpan1)->setChecked(true);
}

void SpanControl::SetSpan(double startBin, double stopBin) {
  if (!std::isfinite(startBin) || !std::isfinite(stopBin)) return;
  if (stopBin < startBin) std::swap(startBin, stopBin);
  double width = std::clamp(stopBin - startBin, NarrowestSpanBins, NyquistBin);
  const double centre = (startBin + stopBin) / 2;
  startBin = std::clamp(centre - width / 2, 0.0, NyquistBin - width);
  stopBin = startBin + width;
  if (startBin == start_ && stopBin == stop_) return;
  RememberMarkers();
  start_ = startBin;
  stop_ = stopBin;
  emit Changed();
}

ViewSpan SpanControl::Current(bool dbView, double binWidth, int w, int h,
                              int dbPerDivision) const {
  if (!dbView) return ViewSpan::OfBins(0, StandardStopBin, binWidth, w, h, dbPerDivision);
  return ViewSpan::OfBins(start_, stop_, binWidth, w, h, dbPerDivision);
}

void SpanControl::SetDbView(bool on) {
  view_->SetDragZoom(on);
  Menu->setEnabled(on);
}

void SpanControl::ZoomToColumns(int from, int to) {
  const ViewSpan& span = plot_.Span;
  const double bw = plot_.BinWidth;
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
  const double factor = std::pow(0.8, steps);
  const double start = start_ + (pivot - start_) * (1 - factor);
  const double stop = start + (stop_ - start_) * factor;
  if (stop - start < NarrowestSpanBins) {
    const double keep = (pivot - start_) / (stop_ - start_);
    SetSpan(pivot - keep * NarrowestSpanBins, pivot + (1 - keep) * NarrowestSpanBins);
    return;
  }
  SetSpan(start, stop);
}

void SpanControl::RememberMarkers() {
  const bool set[2] = {plot_.Markers.LeftSet, plot_.Markers.RightSet};
  const int column[2] = {plot_.Markers.MarkerLeftX, plot_.Markers.MarkerRightX};
  for (int i = 0; i < 2; ++i) {
    if (set[i]) {
      markers_[i] = {true, false, plot_.Span.HzAt(column[i]) / plot_.BinWidth};
    } else if (!markers_[i].hidden) {
      markers_[i] = {};
    }
  }
}

void SpanControl::RestoreMarkers() {
  bool* set[2] = {&plot_.Markers.LeftSet, &plot_.Markers.RightSet};
  int* column[2] = {&plot_.Markers.MarkerLeftX, &plot_.Markers.MarkerRightX};
  for (int i = 0; i < 2; ++i) {
    if (!markers_[i].set) continue;
    const int x = plot_.Span.ColumnOf(markers_[i].bin * plot_.BinWidth);
    const bool inside = x >= 0 && x < plot_.Span.Width;
    markers_[i].hidden = !inside;
    *set[i] = inside;
    *column[i] = inside ? x : 0;
  }
}

void SpanControl::ForgetMarkers() {
  markers_ = {};
}

}  // namespace kalvaro
