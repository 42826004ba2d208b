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
#include "app/level_axis.h"
#include "app/marker_tools.h"
#include "app/measurement_control.h"
#include "app/measurements_panel.h"
#include "app/plot_hand.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "app/waterfall_dock.h"

namespace kalvaro {

void TSpec::BuildTextsMenu() {
  Texts1 = Analysis1->Menu->addMenu("Texts");
  Texts1->setObjectName("Texts1");
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const char* const names[] = {"TextsOriginal1", "TextsEnglish1", "TextsGerman1"};
  const char* const captions[] = {"Original texts", "English", "Deutsch"};
  for (int i = 0; i < 3; ++i) {
    QAction* item = Texts1->addAction(captions[i]);
    item->setObjectName(names[i]);
    item->setCheckable(true);
    group->addAction(item);
    TextItems[static_cast<std::size_t>(i)] = item;
    connect(item, &QAction::triggered, this, [this, i] { ChooseTexts(i); });
  }
  TextItems[0]->setChecked(true);
  // Every window starts with the original texts, whatever an earlier
  // window of the same process chose; the view settings may choose again.
  UseTexts(TextLanguage::Original);
}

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
  Image1->setToolTip(tr("Mausklick zur Frequenzmessung"));
  TrackBar1->setToolTip(tr("manuelle Amplitudenregelung"));
  Button2->setText(tr("Ende"));
  Button2->setToolTip(tr("Programm beenden"));
  AvrCheckBox->setText(tr("AAR"));
  AvrCheckBox->setToolTip(tr("Amplitudenautomatik"));
  ModeRadioGroup->setTitle(tr("Mode"));
  ModeRadioGroup->setToolTip(tr("Kanalauswahl"));
  const char* const modes[] = {QT_TR_NOOP("CH 1"), QT_TR_NOOP("CH 2"), QT_TR_NOOP("CH1 u 2"),
                               QT_TR_NOOP("CH1 - 2")};
  for (int i = 0; i < 4; ++i) modeButtons_->button(i)->setText(tr(modes[i]));
  modeButtons_->button(static_cast<int>(ChannelMode::Difference))
      ->setToolTip(tr("Linear view: channel 1's spectrum less channel 2's, bin by bin (below "
                      "the zero line where channel 2 is stronger). dB view: the spectrum of "
                      "the difference signal, channel 1 minus channel 2, sample by sample."));
  FFTButton->setText(tr("Start"));
  FFTButton->setToolTip(tr("Start der FFT"));
  measurement_->Retranslate();

  File1->setTitle(tr("File"));
  Save1->setText(tr("Save"));
  Load1->setText(tr("Load"));
  Print1->setText(tr("Print"));
  End1->setText(tr("End"));
  Setup1->setTitle(tr("Setup"));
  Port1->setText(tr("Port"));
  InputAVR1->setText(tr("Input-AVR"));
  removeDC1->setText(tr("remove DC"));
  Highpassfilter1->setText(tr("high pass filter"));
  Printer1->setText(tr("Printer"));
  Analysis1->Retranslate();
  Span1->Retranslate();
  Level1->Retranslate();
  Hand1->Retranslate();
  Markers1->Retranslate();
  References1->Retranslate();
  FoldedNotice1->setText(tr("Name folded content"));
  PrintReport1->setText(tr("Print report..."));
  ExportReport1->setText(tr("Export report (PDF)..."));
  ResetView1->setText(tr("Reset view"));
  Texts1->setTitle(tr("Texts"));
  TextItems[0]->setText(tr("Original texts"));
  // Each language by its own name, whatever the language in use.
  TextItems[1]->setText(QStringLiteral("English"));
  TextItems[2]->setText(QStringLiteral("Deutsch"));

  measurementsPanel_->Retranslate();
  TimeView1->Retranslate();
  WaterfallDock1->Retranslate();
  UpdateMeasurements();
  UpdateAverageText();
  // The picture's own texts (notices, labels) in the new language, and the
  // references' status before anything is drawn.
  Redraw();
}

}  // namespace kalvaro
