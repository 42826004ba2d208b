#include "app/plot_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>

namespace kalvaro {

PlotView::PlotView(QWidget* parent) : QWidget(parent) {
  // Moves without a button pressed too: the readout follows the pointer.
  setMouseTracking(true);
}

void PlotView::SetLevelAxis(int width) {
  levelAxis_ = width;
  axisDown_ = axisMoved_ = false;
}

void PlotView::SetImage(const QImage* image) {
  image_ = image;
  // An image as large as the view hides everything beneath it, so that need
  // not be painted first; without one the background must show.
  setAttribute(Qt::WA_OpaquePaintEvent,
               image_ != nullptr && image_->width() >= width() && image_->height() >= height());
  update();
}

void PlotView::SetDragZoom(bool on) {
  dragZoom_ = on;
  leftDown_ = dragging_ = false;
  update();
}

void PlotView::paintEvent(QPaintEvent*) {
  if (image_ == nullptr) return;
  QPainter painter(this);
  if (image_->width() < width() || image_->height() < height()) {
    // The plot has grown and its picture is not yet drawn at the new size.
    painter.fillRect(rect(), palette().window());
  }
  painter.drawImage(0, 0, *image_);
  if (dragging_) {
    // The span the drag selects, shaded over the plot.
    const int left = std::min(pressAt_.x(), dragTo_);
    const int right = std::max(pressAt_.x(), dragTo_);
    painter.fillRect(QRect(left, 0, right - left + 1, height()), QColor(0, 0, 255, 40));
    painter.setPen(QColor(0, 0, 160));
    painter.drawLine(left, 0, left, height());
    painter.drawLine(right, 0, right, height());
  }
}

void PlotView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && OverLevelAxis(at.x())) {
    // A drag moves the level axis; a click still places the marker.
    axisDown_ = true;
    axisMoved_ = false;
    pressAt_ = at;
    emit AxisPressed();
    return;
  }
  if (dragZoom_ && event->button() == Qt::LeftButton) {
    // Whether this is a click or a drag shows at the release.
    leftDown_ = true;
    dragging_ = false;
    pressAt_ = at;
    dragTo_ = at.x();
    return;
  }
  emit Pressed(event->button(), at.x(), at.y());
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit PointerMoved(at.x(), at.y());
  if (axisDown_) {
    if (std::abs(at.y() - pressAt_.y()) >= DragThreshold) axisMoved_ = true;
    if (axisMoved_) emit AxisDragged(at.y() - pressAt_.y());
    return;
  }
  if (!leftDown_) return;
  dragTo_ = event->position().toPoint().x();
  if (std::abs(dragTo_ - pressAt_.x()) >= DragThreshold) dragging_ = true;
  if (dragging_) update();
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
  if (axisDown_ && event->button() == Qt::LeftButton) {
    axisDown_ = false;
    const int dy = event->position().toPoint().y() - pressAt_.y();
    if (axisMoved_ || std::abs(dy) >= DragThreshold) {
      emit AxisDragged(dy);
    } else {
      emit Pressed(Qt::LeftButton, pressAt_.x(), pressAt_.y());
    }
    axisMoved_ = false;
    return;
  }
  if (!leftDown_ || event->button() != Qt::LeftButton) return;
  leftDown_ = false;
  const int to = event->position().toPoint().x();
  const bool drag = dragging_ || std::abs(to - pressAt_.x()) >= DragThreshold;
  dragging_ = false;
  update();
  if (drag) {
    emit DragZoomed(pressAt_.x(), to);
  } else {
    emit Pressed(Qt::LeftButton, pressAt_.x(), pressAt_.y());
  }
}

void PlotView::wheelEvent(QWheelEvent* event) {
  if (OverLevelAxis(static_cast<int>(event->position().x()))) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) emit AxisWheeled(static_cast<int>(event->position().y()), steps);
    event->accept();
    return;
  }
  if (!dragZoom_) {
    event->ignore();
    return;
  }
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) emit Wheeled(static_cast<int>(event->position().x()), steps);
  event->accept();
}

}  // namespace kalvaro

namespace kalvaro {

void PlotView::leaveEvent(QEvent* event) {
  emit PointerLeft();
  QWidget::leaveEvent(event);
}

}  // namespace kalvaro
