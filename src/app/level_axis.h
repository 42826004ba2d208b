// The dB view's level axis under the hand: the wheel over the level labels
// at the plot's right edge zooms it (the dB a grid row stands for, in steps
// of 1, 2, 5, 10, 20 and 50, around the level under the pointer), a vertical
// drag there moves it (the top level), and "Analysis" > "Level" > "Auto
// level" takes it back to 0 dBFS at the top and the menu's 10 or 20 dB a
// row, the start state. In the unit V the wheel and drags make the axis
// linear in volts (1, 2 or 5 times a power of ten a row, the bottom line at
// zero or above). The axis itself is the view state's (Level), which the
// grid, the traces and the report are drawn from; it is kept in view.ini
// (key "Level"). The linear view keeps its track bar and "AAR".
#pragma once

#include <QObject>

#include "display/view_state.h"

class QAction;
class QMenu;

namespace kalvaro {

class AnalysisMenu;
class PlotView;
class ViewSettings;
struct Plot;

class LevelAxisControl : public QObject {
  Q_OBJECT
 public:
  // The strip at the plot's right edge that the wheel and drags work on.
  static constexpr int StripWidth = 64;

  // Adds the "Level" menu to `menu` before `before` and listens to the plot.
  LevelAxisControl(QMenu* menu, QAction* before, PlotView* view, Plot& plot, ViewState& state,
                   AnalysisMenu& analysis, QObject* parent);

  // The view setting "Level": "auto", "TOP:DB" (the top level in dBFS and
  // the dB a row) or, in V, "linear:TOP:ROW" (magnitudes of full scale).
  void AddViewKeys(ViewSettings& settings);
  // Every text again, in the language in use.
  void Retranslate();
  // The wheel, the drag and the menu work in the dB view only.
  void SetDbView(bool on);

  // The steps of the hand: `steps` notches over row y; a drag of `pixels`
  // rows from where the axis was at the press.
  void ZoomAround(int y, double steps);
  void Press();
  void Drag(int pixels);
  void AutoLevel();

  QMenu* Menu = nullptr;
  QAction* AutoLevel1 = nullptr;

 signals:
  // The level axis changed: the picture must be drawn again.
  void Changed();

 private:
  Plot& plot_;
  ViewState& state_;
  AnalysisMenu& analysis_;
  PlotView* view_;
  LevelRange pressed_;
};

}  // namespace kalvaro
