// The waterfall under the spectrum: a dock at the bottom of the window that
// shows the lines of the record memory (src/display/record_memory.h), newest
// at the top, its columns under the plot's own columns, the records' times
// and the colour scale at the right. A click on a line asks for that record
// back; "Live" returns; "Freeze" pauses the lines while the spectrum runs on;
// the colour range follows the level axis or is set by hand. Hidden at
// start ("Analysis" > "Waterfall").
#pragma once

#include <QDockWidget>
#include <functional>
#include <string>
#include <vector>

#include "display/waterfall.h"
#include "kalvaro/record.h"

class QCheckBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QScrollBar;
class QShortcut;
class QSpinBox;

namespace kalvaro {

class Instrument;
class MainWidgets;
class RecordMemory;
class ViewSettings;

class WaterfallDock : public QDockWidget {
  Q_OBJECT
 public:
  // `plotLeft` gives the x of the plot's column 0 in the window's
  // coordinates; `levelText` a level (dBFS) in the unit shown.
  WaterfallDock(QWidget* parent, QAction* toggle, const RecordMemory& memory,
                std::function<int()> plotLeft, std::function<QString(double)> levelText);

  QCheckBox* Freeze1 = nullptr;
  QPushButton* Live1 = nullptr;
  QCheckBox* HandRange1 = nullptr;
  QSpinBox* RangeTop1 = nullptr;
  QSpinBox* RangeBottom1 = nullptr;
  QLabel* State1 = nullptr;
  // The frequency and the record's time under the pointer.
  QLabel* Pointer1 = nullptr;
  QScrollBar* Scroll1 = nullptr;

  // The lines changed (a line added, a new span or range): paint again.
  void Changed();
  // The frequencies of the shared cursor (the plot's markers), drawn across
  // the lines; NaN for none.
  void SetCursors(const std::vector<double>& hz);
  // Shows "Live", or that the memory's past record is shown.
  void ShowState();
  // What names the past record `number` of `time` in the status bar (the
  // measurements panel's heading is the instrument's).
  static QString PastText(long number, const QString& time);
  // The range set by hand, in dBFS (used while HandRange1 is checked).
  WaterfallRange HandRange() const;
  // Pixel rows of one line.
  static constexpr int RowsPerLine = 3;
  // The line at a point of the lines' area (y from its top), or -1.
  int LineAt(int y) const;
  // The lines' area: where line 0 is drawn, in the dock's coordinates.
  QRect LinesRect() const;
  void Retranslate();
  // Shown or hidden under the plot of `window`, which grows by the dock's
  // height so that the plot keeps its size.
  void SetShown(QMainWindow& window, bool shown);
  // The dock's keys in the view settings: its height, its range, shown.
  void AddKeys(ViewSettings& settings);
  // Which record is shown: "Live" or the past one, in the dock, over the
  // plot (not in its picture) and by Escape, which returns from it (LiveClicked).
  void ShowPast(QWidget* plot);
  // The lines follow the plot of `instrument` (span, columns, level range,
  // the markers as the cursors) while shown.
  void Follow(Instrument& instrument);
  // A record reached the plot in `mode`: kept in the instrument's memory
  // while the waterfall is shown, with a line.
  void Keep(Instrument& instrument, ChannelMode mode);
  // The waterfall as the report shows it; null while hidden or empty.
  QImage ReportPicture(const Instrument& instrument) const;

 protected:
  void changeEvent(QEvent* event) override;

 signals:
  void LineClicked(int age);
  void LiveClicked();
  // A right click at column `column` of the lines: the shared cursor goes there.
  void CursorPlaced(int column);
  void FreezeToggled(bool frozen);
  void RangeChanged();
  // Hidden by its menu item: it keeps nothing.
  void Hidden();

 private:
  class Canvas;
  friend class Canvas;
  void Paint(QWidget& canvas);
  void Hover(QPoint at);
  // Scrolls so that line `age` is in view.
  void ScrollTo(int age);

  QAction* toggle_;
  const RecordMemory& memory_;
  std::function<int()> plotLeft_;
  std::function<QString(double)> levelText_;
  std::vector<double> cursors_;
  Canvas* canvas_ = nullptr;
  QLabel* pastLabel_ = nullptr;
  QShortcut* pastEscape_ = nullptr;
  void PlacePastLabel();
  int height_ = 200;  // the dock's height when shown
  int handle_ = 0;    // what the layout gives the handle above the dock
};

// The window's waterfall: "Analysis" > "Waterfall" (widgets.Waterfall1, after
// "Measurements") and its dock under the plot (widgets.WaterfallDock1) over
// the instrument's record memory, the lines' levels in the unit chosen; the
// item shows and hides it, the lines follow the plot.
WaterfallDock* AddWaterfall(QMainWindow& window, MainWidgets& widgets, Instrument& instrument);

}  // namespace kalvaro
