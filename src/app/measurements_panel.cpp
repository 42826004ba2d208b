/*
 * Builds a fixed dock on the right whose scrolled label shows the text last given to SetText, and
 * keeps it hidden until it is shown from elsewhere.
 */
#include "app/measurements_panel.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>

namespace kalvaro {

MeasurementsPanel::MeasurementsPanel(QWidget* parent) : QDockWidget("Measurements", parent) {
  setObjectName("MeasurementsPanel");
  // Without these features the user can't close, move or float the dock.
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::RightDockWidgetArea);
  auto* scroll = new QScrollArea(this);
  text_ = new QLabel(scroll);
  text_->setObjectName("MeasurementsText");
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The selection made here is what PlotHand::CopyTables copies when this label has the focus.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  text_->setMargin(4);
  text_->setWordWrap(true);
  text_->setText("No record analysed yet.");
  scroll->setWidget(text_);
  scroll->setWidgetResizable(true);
  scroll->setMinimumWidth(340);
  // High enough for one channel's figures: its name, the fundamental, the six
  // figures, the window, five peaks under their heading and a blank line.
  constexpr int FigureLines = 16;
  // With a line spacing of 17, the margin of 4 and a frame of 1, this is 16 * 17 + 8 + 2 = 282
  // pixels.
  scroll->setMinimumHeight(FigureLines * QFontMetrics(text_->font()).lineSpacing() +
                           2 * text_->margin() + 2 * scroll->frameWidth());
  setWidget(scroll);
  hide();
}

void MeasurementsPanel::Retranslate() {
  setWindowTitle(tr("Measurements"));
}

void MeasurementsPanel::SetText(const std::string& text) {
  text_->setText(QString::fromStdString(text));
}

QString MeasurementsPanel::Text() const {
  return text_->text();
}

}  // namespace kalvaro
