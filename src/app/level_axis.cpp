/*
 * Turns wheel turns, drags and menu choices into changes of the level axis held in the view state,
 * and writes that axis to a setting and reads it back. An empty state_.Level stands for the
 * automatic axis; a filled one is either in dB or linear in volts. A gesture asks the view state
 * for the change and emits Changed() when that call returns true, so the receiver can redraw.
 * Press() has to come before Drag(), which works from the axis kept there. Restoring or resetting
 * the setting changes the state without emitting Changed().
 */
#include "app/level_axis.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/view_settings.h"
#include "display/plot.h"

namespace kalvaro {

LevelAxisControl::LevelAxisControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot,
                                   ViewState& state, AnalysisMenu& analysis, QObject* parent)
    : QObject(parent), plot_(plot), state_(state), analysis_(analysis), view_(view) {
  Menu = new QMenu("Level", menu);
  Menu->setObjectName("Level1");
  menu->insertMenu(before, Menu);
  AutoLevel1 = Menu->addAction("Auto level", this, &LevelAxisControl::AutoLevel);
  AutoLevel1->setObjectName("AutoLevel1");
  connect(view_, &PlotView::AxisWheeled, this, &LevelAxisControl::ZoomAround);
  connect(view_, &PlotView::AxisPressed, this, &LevelAxisControl::Press);
  connect(view_, &PlotView::AxisDragged, this, &LevelAxisControl::Drag);
  // A scale chosen in the menu is the axis' new step; its top stays.
  connect(analysis_.CoarseScale1, &QAction::toggled, this, [this] {
    // An automatic axis has no top of its own to keep and a linear one has no dB step, so both
    // stay as they are.
    if (!state_.Level || state_.Level->Linear()) return;
    if (state_.SetLevel({state_.Level->TopDb, analysis_.DbPerDivision()})) emit Changed();
  });
  connect(&analysis_, &AnalysisMenu::ViewChanged, this,
          [this] { SetDbView(analysis_.DbView()); });
  // A linear axis is one of volts: another unit starts from the automatic one.
  connect(&analysis_, &AnalysisMenu::UnitChanged, this, [this] {
    if (!state_.Level || !state_.Level->Linear() || analysis_.Unit() == LevelUnit::Volts) return;
    state_.Level.reset();
    emit Changed();
  });
  // ViewChanged reports later switches, so the view in use at the start is applied here by hand.
  SetDbView(analysis_.DbView());
  Retranslate();
}

void LevelAxisControl::Retranslate() {
  Menu->setTitle(tr("Level"));
  AutoLevel1->setText(tr("Auto level"));
}

void LevelAxisControl::SetDbView(bool on) {
  view_->SetLevelAxis(on ? StripWidth : 0);
  Menu->setEnabled(on);
}

void LevelAxisControl::ZoomAround(int y, double steps) {
  // The level under the pointer stays under it.
  const ViewSpan& span = plot_.Span;
  if (state_.ZoomLevel(steps, span.LevelAt(y), analysis_.DbPerDivision())) emit Changed();
}

void LevelAxisControl::Press() {
  // Drag() counts its pixels from the press, so the start is kept. Reports of 5 and then 12 pixels
  // move the axis by 12 in all, not by 17.
  pressed_ = state_.HandLevelOf(analysis_.DbPerDivision());
}

void LevelAxisControl::Drag(int pixels) {
  if (state_.MoveLevel(pressed_, pixels, plot_.Span.Height)) emit Changed();
}

void LevelAxisControl::AutoLevel() {
  if (!state_.Level) return;
  state_.Level.reset();
  emit Changed();
}

void LevelAxisControl::AddViewKeys(ViewSettings& settings) {
  settings.Add({"Level",
                [this] {
                  if (!state_.Level) return QString("auto");
                  if (state_.Level->Linear()) {
                    // Seventeen significant digits bring a double back exactly when the text is
                    // read again.
                    return QString("linear:%1:%2")
                        .arg(state_.Level->TopMagnitude, 0, 'g', 17)
                        .arg(state_.Level->MagnitudePerDivision, 0, 'g', 17);
                  }
                  return QString("%1:%2")
                      .arg(state_.Level->TopDb, 0, 'g', 17)
                      .arg(state_.Level->DbPerDivision);
                },
                [this](const QVariant& value) {
                  const QString text = value.toString();
                  if (text == "auto") {
                    state_.Level.reset();
                    return true;
                  }
                  const QStringList parts = text.split(':');
                  if (parts.size() == 3 && parts[0] == "linear") {
                    // Of volts: taken only with the unit V.
                    bool top = false;
                    bool row = false;
                    ViewState probe;
                    // The scratch state takes the values first, so a refused text leaves the axis
                    // in use untouched. The two flags are filled while SetLevel's arguments are
                    // built, which is why they are tested after it.
                    if (analysis_.Unit() != LevelUnit::Volts ||
                        !probe.SetLevel({0, 10, parts[1].toDouble(&top), parts[2].toDouble(&row)}) ||
                        !top || !row) {
                      return false;
                    }
                    state_.Level = probe.Level;
                    return true;
                  }
                  bool ok[2] = {};
                  const double top = parts.value(0).toDouble(&ok[0]);
                  const int div = parts.value(1).toInt(&ok[1]);
                  // "-10:20" gives a top of -10 and 20 dB a row. A missing part reads as an empty
                  // text, which clears its flag. The negated comparisons also refuse a NaN, which
                  // would pass a plain test for being too low or too high.
                  if (parts.size() != 2 || !ok[0] || !ok[1] || !(top >= LowestTopDb) ||
                      !(top <= HighestTopDb)) {
                    return false;
                  }
                  ViewState probe;
                  if (!probe.SetLevel({top, div})) return false;
                  state_.Level = probe.Level;
                  return true;
                },
                [this] { state_.Level.reset(); }});
}

}  // namespace kalvaro
