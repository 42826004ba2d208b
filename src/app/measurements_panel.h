// The measurements panel: a dock beside the plot with each shown channel's
// figures, warnings, spread over the last records and peak table. Hidden at
// start; the "Analysis" menu's "Measurements" shows it, and the window grows by
// its width so that the plot and the controls keep their places.
#pragma once

#include <QDockWidget>
#include <string>

class QLabel;

namespace kalvaro {

class MeasurementsPanel : public QDockWidget {
  Q_OBJECT
 public:
  explicit MeasurementsPanel(QWidget* parent);
  // The text shown (the channels' reports, one after the other).
  void SetText(const std::string& text);
  // The title in the language in use (the text is the window's to renew).
  void Retranslate();
  QString Text() const;

 private:
  QLabel* text_ = nullptr;
};

}  // namespace kalvaro
