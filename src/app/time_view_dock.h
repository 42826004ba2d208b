// The time view: a dock under the plot with the record shown (its waveform as
// the mode draws it, display/time_view.h), two time markers (a click places A,
// a right click B) and their readout. Hidden at start; "Analysis" > "Time
// view" shows it, and the window grows by its height so that the plot and the
// controls keep their places. It follows every record that reaches the plot.
#pragma once

#include <QDockWidget>
#include <QImage>
#include <array>
#include <functional>
#include <optional>

#include "display/time_view.h"
#include "dsp/volts.h"
#include "dsp/window_function.h"
#include "kalvaro/record.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

namespace kalvaro {

class Instrument;
class MainWidgets;
class ViewSettings;
class TimeViewCanvas;

class TimeViewDock : public QDockWidget {
  Q_OBJECT
 public:
  // What the view reads of the window when it draws.
  struct Sources {
    std::function<ChannelMode()> Mode;
    // The vertical settings of both channels while levels are shown in volts.
    std::function<std::optional<std::array<VerticalSettings, 2>>()> Volts;
    std::function<WindowKind()> Window;
    std::function<QString()> DecimalSeparator;
  };
  // Adds its items ("Time view", "Window function in the time view") to
  // `menu` before `before` (at its end when null).
  TimeViewDock(QMainWindow& window, QMenu* menu, QAction* before, Sources sources);

  // The record that reached the plot: drawn in the channels the mode draws
  // (channel 1 alone for a record without them, as "Load" draws it).
  void Show(const SampleRecord& record);
  // The settings read through the sources changed: drawn again.
  void Refresh();
  // Marker 0 (A) or 1 (B) at a sample; nothing removes it.
  void PlaceMarker(int marker, int sample);
  void Retranslate();
  // "TimeView" (shown), "TimeViewHeight" and "TimeViewWindow" (the overlay).
  void AddKeys(ViewSettings& settings);

  // What is drawn now, at the canvas's size, and the markers' readout.
  TimeViewInput Input() const;
  QImage Picture() const;
  QString ReadoutText() const;
  QWidget* Canvas() const;
  // For the report: what the view shows now, drawn at any size later; empty
  // while the view is hidden or has no record.
  std::function<QImage(QSize)> ReportPicture() const;
  bool HasRecord() const { return has_; }

  QAction* Toggle1 = nullptr;
  QAction* WindowOverlay1 = nullptr;

 private:
  void SetShown(bool shown);
  void UpdateReadout();

  QMainWindow& window_;
  Sources sources_;
  TimeViewCanvas* canvas_ = nullptr;
  QLabel* readout_ = nullptr;
  SampleRecord record_;
  bool has_ = false;
  ChannelMode mode_ = ChannelMode::Ch1;
  std::array<std::optional<int>, 2> markers_{};
  int height_ = 260;  // the dock's height, kept while hidden
  friend class TimeViewCanvas;
};

// The window's time view: its items in the "Analysis" menu, drawn from the
// window's mode, units, vertical settings and window function, following the
// changes of those choices (the window feeds it each record shown, Show).
TimeViewDock* AddTimeView(QMainWindow& window, MainWidgets& widgets, const Instrument& instrument);

}  // namespace kalvaro
