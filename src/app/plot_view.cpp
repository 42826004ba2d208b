#include "app/plot_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace kalvaro {

PlotView::PlotView(QWidget* parent) : QWidget(parent) {}

void PlotView::SetImage(const QImage* image) {
  image_ = image;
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
