#include "app/plot_layout.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QVariant>
#include <algorithm>

#include "app/plot_view.h"
#include "display/canvas.h"

namespace kalvaro {
namespace {

// The frame's place and size at the client area's own size.
const QRect FrameGeometry(15, 16, 520, 307);
const char* const BaseX = "kalvaroBaseX";

}  // namespace

PlotLayout::PlotLayout(QWidget* client, QScrollArea* frame, QWidget* holder, PlotView* plot)
    : QObject(client), client_(client), frame_(frame), holder_(holder), plot_(plot) {
  client_->setMinimumSize(ClientWidth, ClientHeight);
  client_->installEventFilter(this);
}

QSize PlotLayout::PlotSize() const {
  const int dw = std::max(0, client_->width() - ClientWidth);
  const int dh = std::max(0, client_->height() - ClientHeight);
  return {PlotWidth + dw, PlotHeight + dh};
}

bool PlotLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void PlotLayout::Apply() {
  const QSize size = PlotSize();
  const int dw = size.width() - PlotWidth;
  const int dh = size.height() - PlotHeight;
  frame_->setGeometry(FrameGeometry.adjusted(0, 0, dw, dh));
  holder_->resize(size.width() + 2, size.height() + 2);
  // Controls right of the frame move with its right edge; their own places
  // are those at the client area's own size (controls added later included).
  for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == frame_) continue;
    QVariant base = child->property(BaseX);
    if (!base.isValid()) {
      base = child->x() - shiftedBy_;
      child->setProperty(BaseX, base);
    }
    if (base.toInt() >= FrameGeometry.right()) child->move(base.toInt() + dw, child->y());
  }
  shiftedBy_ = dw;
  if (plot_->size() != size) {
    plot_->setGeometry(2, 2, size.width(), size.height());
    emit PlotResized(size);
  }
}

void KeepClientSize(QMainWindow* window, const std::function<void()>& change) {
  const int before = window->centralWidget()->width();
  change();
  // The layout at the window's present size, then the difference made good.
  window->layout()->activate();
  const int now = window->centralWidget()->width();
  if (now != before) window->resize(window->width() + before - now, window->height());
}

}  // namespace kalvaro
