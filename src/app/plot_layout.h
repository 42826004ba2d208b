// The window's client area as it grows: the plot's frame and the plot take
// the room beyond the client area's own size (685 x 335), the controls to the
// right of the plot keep their column beside it, and the client area never
// gets smaller than its own size, so nothing overlaps. A dock (the
// measurements panel) keeps its own place beside the client area.
#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QMainWindow;
class QScrollArea;
class QWidget;

namespace kalvaro {

class PlotView;

class PlotLayout : public QObject {
  Q_OBJECT
 public:
  // The client area's own size and the plot's frame within it.
  static constexpr int ClientWidth = 685;
  static constexpr int ClientHeight = 335;

  PlotLayout(QWidget* client, QScrollArea* frame, QWidget* holder, PlotView* plot);

  // The plot's size for the client area's present size.
  QSize PlotSize() const;

 signals:
  // The plot has a new size: the picture must be drawn again at that size.
  void PlotResized(QSize size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();

  QWidget* client_;
  QScrollArea* frame_;
  QWidget* holder_;
  PlotView* plot_;
  int shiftedBy_ = 0;  // how far the column of controls is moved now
};

// Runs `change` (a dock shown or hidden) and then widens or narrows the window
// by what the dock took from or gave to the client area's width, so that the
// plot and the controls keep their room. The height is left as it is.
void KeepClientSize(QMainWindow* window, const std::function<void()>& change);

}  // namespace kalvaro
