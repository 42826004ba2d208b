// The window's texts in one language at a time: the "Texts" menu ("Original
// texts", "English", "Deutsch"), kept between runs with the view, and
// every caption, item and tooltip renewed when the language changes.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/measurement_control.h"
#include "app/measurements_panel.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "app/texts.h"

namespace kalvaro {

void TSpec::ChooseTexts(int item) {
  const TextLanguage language = AllTextLanguages[static_cast<std::size_t>(item)];
  TextItems[static_cast<std::size_t>(item)]->setChecked(true);
  if (language == TextsInUse()) return;
  if (!UseTexts(language)) TextItems[0]->setChecked(true);
  // At once, not only when the posted LanguageChange arrives.
  RetranslateUi();
}

void TSpec::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QMainWindow::changeEvent(event);
}

void TSpec::RetranslateUi() {
  if (Texts1 == nullptr) return;  // not built yet
  RetranslateWidgets();
  measurement_->Retranslate();
  measurementsPanel_->Retranslate();
  UpdateMeasurements();
  UpdateAverageText();
  // The picture's own texts (notices, labels) in the new language, and the
  // references' status before anything is drawn.
  Redraw();
}

}  // namespace kalvaro
