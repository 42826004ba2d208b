// The plot on the screen: shows the image of the display and reports mouse
// presses in the image's pixel coordinates. With drag zoom on (the dB view), a
// left-button drag across the plot selects a span instead of placing a
// marker, and the left button's marker is placed when it is released where
// it was pressed. With a level axis (the dB view), the wheel and a vertical
// left-button drag over the strip of level labels at the right edge zoom and
// move the level axis instead. Wherever the pointer goes over the plot, it
// says so (for the readout under it).
#pragma once

#include <QWidget>

class QImage;

namespace kalvaro {

class PlotView : public QWidget {
  Q_OBJECT
 public:
  explicit PlotView(QWidget* parent = nullptr);

  // The image to show; nothing is shown until the first drawing sets it.
  void SetImage(const QImage* image);
  void SetDragZoom(bool on);
  bool DragZoom() const { return dragZoom_; }
  // The width of the level axis' strip at the right edge; 0: none.
  void SetLevelAxis(int width);
  int LevelAxis() const { return levelAxis_; }
  bool OverLevelAxis(int x) const { return levelAxis_ > 0 && x >= width() - levelAxis_; }

  // A drag shorter than this (pixels) is a click.
  static constexpr int DragThreshold = 4;

 signals:
  void Pressed(Qt::MouseButton button, int x, int y);
  // A left-button drag from column `from` to column `to`.
  void DragZoomed(int from, int to);
  // The wheel turned by `steps` notches (positive: away from the user) over
  // column x.
  void Wheeled(int x, double steps);
  // Over the level axis: the wheel turned over row y; a left-button press,
  // and the drag from it by `pixels` rows (down: positive).
  void AxisWheeled(int y, double steps);
  void AxisPressed();
  void AxisDragged(int pixels);
  // The pointer is over (x, y), or has left the plot.
  void PointerMoved(int x, int y);
  void PointerLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const QImage* image_ = nullptr;
  bool dragZoom_ = false;
  int levelAxis_ = 0;
  bool axisDown_ = false;   // a left press over the level axis
  bool axisMoved_ = false;  // and dragged
  bool leftDown_ = false;
  bool dragging_ = false;
  QPoint pressAt_;
  int dragTo_ = 0;
};

}  // namespace kalvaro
