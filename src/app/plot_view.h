// The plot on the screen: shows the 513 x 300 image of the display and
// reports mouse presses in the image's pixel coordinates.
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

 signals:
  void Pressed(Qt::MouseButton button, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const QImage* image_ = nullptr;
};

}  // namespace kalvaro
