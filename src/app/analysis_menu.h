// The "Analysis" menu: the dB view and its scale, the window function of the
// sound analysis, marker snapping, and the spectrum export. Its check marks
// are the only store of these choices; all start as the program starts
// without them: linear view, Hann chosen for the dB view, no snapping.
#pragma once

#include <QObject>
#include <array>

#include "dsp/measurements.h"
#include "dsp/volts.h"
#include "dsp/window_function.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace kalvaro {

class AnalysisMenu : public QObject {
  Q_OBJECT
 public:
  // Adds the menu at the end of `bar`.
  AnalysisMenu(QMenuBar* bar, QObject* parent);
  // Every text in the language in use.
  void Retranslate();

  bool DbView() const;
  int DbPerDivision() const;
  WindowKind Window() const;
  bool Snap() const;

  QMenu* Menu = nullptr;
  QAction* DbView1 = nullptr;
  QAction* CoarseScale1 = nullptr;
  QMenu* Window1 = nullptr;
  std::array<QAction*, AllWindows.size()> Windows{};
  QAction* Snap1 = nullptr;
  QAction* RemoveMarkers1 = nullptr;
  QAction* Measurements1 = nullptr;  // checkable: the measurements panel shown
  QMenu* Averaging1 = nullptr;
  std::array<QAction*, AllAverageModes.size()> Averages{};
  QAction* ClearAverage1 = nullptr;
  AverageMode Average() const;
  QAction* ExportSpectrum1 = nullptr;
  // The units of levels (dBFS at start) and the oscilloscope's vertical
  // settings that levels in volts rest on.
  QMenu* Units1 = nullptr;
  std::array<QAction*, AllLevelUnits.size()> Units{};
  LevelUnit Unit() const;
  QAction* Vertical1 = nullptr;

 signals:
  // The dB view or its scale was switched.
  void ViewChanged();
  void WindowChanged();
  void RemoveMarkersChosen();
  void ExportChosen();
  void MeasurementsToggled(bool shown);
  // An averaging mode was chosen, or "Clear average".
  void AverageChanged();
  void ClearAverageChosen();
  void UnitChanged();
  void VerticalChosen();

 private:
  QActionGroup* windowGroup_ = nullptr;
  QActionGroup* averageGroup_ = nullptr;
  QActionGroup* unitGroup_ = nullptr;
};

}  // namespace kalvaro
