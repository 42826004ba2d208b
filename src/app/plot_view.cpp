#include "app/plot_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace kalvaro {

PlotView::PlotView(QWidget* parent) : QWidget(parent) {}

void PlotView::SetImage(const QImage* image) {
  image_ = image;
  // An image as large as the view hides everything beneath it, so that need
  // not be painted first; without one the background must show.
  setAttribute(Qt::WA_OpaquePaintEvent,
               image_ != nullptr && image_->width() >= width() && image_->height() >= height());
  update();
}

void PlotView::paintEvent(QPaintEvent*) {
  if (image_ == nullptr) return;
  QPainter painter(this);
  painter.drawImage(0, 0, *image_);
}

void PlotView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Pressed(event->button(), at.x(), at.y());
}

}  // namespace kalvaro
