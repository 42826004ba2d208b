// The window's texts in one language at a time: "Original texts" (the texts
// the window was first laid out with, byte for byte), English with no German
// word left, and Deutsch complete; switched in the running window and kept
// between program starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <map>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "display/report_page.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "cycle_wait.h"
#include "scope/com_setup_form.h"
#include "scope/port_device.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// The German words of the original texts.
const char* const GermanWords[] = {"Ende",
                                   "Programm",
                                   "beenden",
                                   "Mausklick",
                                   "Frequenzmessung",
                                   "manuelle",
                                   "Amplitudenregelung",
                                   "Amplitudenautomatik",
                                   "Kanalauswahl",
                                   "der",
                                   "u",
                                   "Oszi",
                                   "Oszilloskop",
                                   "bitte",
                                   "betreiben",
                                   "Digitalmode",
                                   "Falscher",
                                   "reagiert",
                                   "nicht",
                                   "Unvollständige",
                                   "Antwort",
                                   "vom",
                                   "Kommunikationsfehler",
                                   "misst",
                                   "fortlaufend",
                                   "bis",
                                   "gedrückt",
                                   "wird",
                                   "bricht",
                                   "laufende",
                                   "Messung",
                                   "ab"};

// Texts that are the same in English and in German.
const QSet<QString> AlikeInBoth = {"CH1&&2","",         "Start",     "AAR",         "CH 1",
                                   "CH 2",     "CH1 - 2",   "Hann",        "Blackman-Harris",
                                   "Linear 4", "Linear 16", "Linear 64",   "English",
                                   "Deutsch",  "OK",        "Kalvaro V0.2",
                                   // units of levels
                                   "dBFS",     "dBV",       "dBu",         "V"};

QString GermanWordIn(const QString& text) {
  for (const char* word : GermanWords) {
    const QRegularExpression whole("(^|\\W)" + QRegularExpression::escape(QString::fromUtf8(word)) +
                                   "($|\\W)");
    if (text.contains(whole)) return QString::fromUtf8(word);
  }
  return {};
}

class WindowTextsTest : public WindowFixture {
 protected:
  // Every text the window shows, by where it is: the captions, titles and
  // tooltips of its shown controls, and every menu and menu item.
  std::map<QString, QString> Texts() const {
    std::map<QString, QString> texts;
    texts["window title"] = spec->windowTitle();
    int n = 0;
    for (QWidget* w : spec->findChildren<QWidget*>()) {
      const QString at =
          QString("%1 %2 #%3 ").arg(w->metaObject()->className(), w->objectName()).arg(n++);
      if (auto* menu = qobject_cast<QMenu*>(w)) {
        texts[at + "title"] = menu->title();
        continue;
      }
      if (!w->isVisibleTo(spec.get())) continue;
      if (!w->toolTip().isEmpty()) texts[at + "tooltip"] = w->toolTip();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) texts[at + "text"] = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) texts[at + "title"] = g->title();
      if (auto* l = qobject_cast<QLabel*>(w)) texts[at + "text"] = l->text();
      if (auto* d = qobject_cast<QDockWidget*>(w)) texts[at + "title"] = d->windowTitle();
    }
    for (QAction* a : spec->findChildren<QAction*>()) {
      texts[QString("action %1 #%2").arg(a->objectName()).arg(n++)] = a->text();
    }
    return texts;
  }
  void Choose(int item) {
    spec->TextItems[static_cast<std::size_t>(item)]->trigger();
    CaptionsFit();
  }
  // Every shown caption of a button, check box or mode item and the mode
  // group's title fit their controls, which keep their places.
  void CaptionsFit() const {
    const QStyle* style = spec->style();
    for (const QAbstractButton* b : spec->findChildren<QAbstractButton*>()) {
      if (!b->isVisibleTo(spec.get())) continue;
      int room = b->width() - 4;
      if (qobject_cast<const QRadioButton*>(b)) {
        room = b->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
      } else if (qobject_cast<const QCheckBox*>(b)) {
        room = b->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) - 2;
      }
      const QString text = QString(b->text()).replace("&&", "&");
      EXPECT_LE(b->fontMetrics().horizontalAdvance(text), room) << text.toStdString();
    }
    const QGroupBox* mode = spec->ModeRadioGroup;
    EXPECT_LE(mode->fontMetrics().horizontalAdvance(mode->title()), mode->width() - 16);
  }
  QAbstractButton* ModeItem(int i) const {
    return spec->ModeRadioGroup->findChildren<QRadioButton*>()[i];
  }
  QString LoadDialogTitle() {
    dialogs.fileDialogs.clear();
    dialogs.fileAnswers = {};
    spec->Load1->trigger();
    return dialogs.fileDialogs.empty() ? QString("(none)") : dialogs.fileDialogs.back().setup.title;
  }
};

// At start the texts are those the window was laid out with, byte for byte,
// and "Original texts" brings them back after English and Deutsch.
TEST_F(WindowTextsTest, OriginalTextsAtStartAndAfterEachLanguage) {
  ASSERT_TRUE(spec->TextItems[0]->isChecked());
  EXPECT_EQ(spec->Texts1->title(), "Texts");
  EXPECT_EQ(spec->TextItems[0]->text(), "Original texts");
  EXPECT_EQ(spec->TextItems[1]->text(), "English");
  EXPECT_EQ(spec->TextItems[2]->text(), "Deutsch");
  EXPECT_EQ(spec->Button2->text(), "Ende");
  EXPECT_EQ(spec->Button2->toolTip(), "Programm beenden");
  EXPECT_EQ(spec->Image1->toolTip(), "Mausklick zur Frequenzmessung");
  EXPECT_EQ(spec->FFTButton->toolTip(), "Start der FFT");
  EXPECT_EQ(ModeItem(2)->text(), "CH1 u 2");
  EXPECT_EQ(spec->End1->text(), "End");
  EXPECT_EQ(LoadDialogTitle(), "Oszi file");
  CaptionsFit();
  spec->Analysis1->Measurements1->trigger();
  const std::map<QString, QString> original = Texts();

  for (int item : {1, 2, 0, 2, 0}) {
    Choose(item);
    EXPECT_TRUE(spec->TextItems[static_cast<std::size_t>(item)]->isChecked());
  }
  EXPECT_EQ(Texts(), original);
  EXPECT_EQ(LoadDialogTitle(), "Oszi file");
}

// English: no German word in any text, box or dialog title.
TEST_F(WindowTextsTest, EnglishLeavesNoGermanWord) {
  StartSimulator({"--analog"});
  Recreate();
  spec->Analysis1->Measurements1->trigger();
  Choose(1);
  EXPECT_EQ(spec->Button2->text(), "End");
  EXPECT_EQ(ModeItem(2)->text(), "CH1&&2");  // shows "CH1&2"
  for (const auto& [at, text] : Texts()) {
    EXPECT_EQ(GermanWordIn(text), "") << at.toStdString() << ": " << text.toStdString();
  }
  EXPECT_EQ(GermanWordIn(LoadDialogTitle()), "");
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Please run the oscilloscope in digital mode");
  EXPECT_EQ(dialogs.boxes[0].caption, "Wrong oscilloscope mode");

  // The next start is in English too, and so is the oscilloscope's silence.
  StartSimulator({"--fault", "silent", "--fault-count", "1"});
  Recreate();
  ASSERT_TRUE(spec->TextItems[1]->isChecked());
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // It names the port and the line's speed, and what to check.
  EXPECT_EQ(
      dialogs.boxes[0].text,
      QString("No answer from the oscilloscope on %1 at %2 baud. Is it switched on and in the "
              "digital storage mode? Check the cable and the baud rate (\"Setup\" > "
              "\"Port\").")
          .arg(QString::fromStdString(DevicePath(spec->ComPortSettings.Port)))
          .arg(LineSpeed(spec->ComPortSettings)));
  EXPECT_EQ(dialogs.boxes[0].caption, "Communication error");
}

// Deutsch: every text that differs between the languages is German, and it
// stays German with a box, the averaging's section and the run's button.
TEST_F(WindowTextsTest, GermanIsComplete) {
  spec->Analysis1->Measurements1->trigger();
  Choose(1);
  const std::map<QString, QString> english = Texts();
  Choose(2);
  const std::map<QString, QString> german = Texts();
  ASSERT_EQ(german.size(), english.size());
  for (const auto& [at, text] : german) {
    if (AlikeInBoth.contains(text)) continue;
    EXPECT_NE(text, english.at(at)) << at.toStdString() << ": " << text.toStdString();
  }
  EXPECT_EQ(spec->File1->title(), "Datei");
  EXPECT_EQ(spec->RunButton->text(), "Lauf");
  EXPECT_EQ(LoadDialogTitle(), "Oszilloskop-Datei");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen")
      << "Qt's own buttons in German";
  {
    // The port setup dialog, made anew each time it is shown.
    const TComSetupFrm port(PortSettings{}, {});
    EXPECT_EQ(port.windowTitle(), "Einrichtung");
    QStringList shown;
    for (const QWidget* w : port.findChildren<QWidget*>()) {
      if (const auto* l = qobject_cast<const QLabel*>(w)) shown << l->text();
      if (const auto* b = qobject_cast<const QAbstractButton*>(w)) shown << b->text();
      if (const auto* g = qobject_cast<const QGroupBox*>(w)) shown << g->title();
    }
    for (const char* text : {" Einstellungen ", "Schnittstelle", "Baudrate", "Datenbits",
                             "Stoppbits", "Parität", "Flusssteuerung", "OK", "Abbrechen"}) {
      EXPECT_TRUE(shown.contains(QString::fromUtf8(text)))
          << text << ": " << shown.join('|').toStdString();
    }
  }
  spec->Analysis1->Averages[2]->trigger();
  EXPECT_EQ(spec->AverageText(), "Linear 16: 0 Aufzeichnungen");
  spec->Analysis1->ExportSpectrum1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Es gibt noch kein Spektrum zum Exportieren.");
  // A message of the file layer: the name stays as it is.
  QTemporaryDir dir;
  // Writes `size` bytes as the file `name` and loads it through "Load".
  const auto load = [&](const QString& name, qsizetype size) {
    QFile file(name);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(size, 1));
    file.close();
    dialogs.boxes.clear();
    dialogs.fileAnswers = {name};
    spec->Load1->trigger();
  };
  const QString name = dir.filePath("short %2.hmg");
  load(name, 10);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            QString::fromUtf8("\"%1\" ist zu kurz für eine Waveform-Datei: sie enthält 10 Bytes, "
                              "eine Waveform-Datei enthält 2049.")
                .arg(name));
  // The file layer's own reasons; the system's stay as the system words them.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.hmg")).constData(), 0644), 0);
  dialogs.boxes.clear();
  dialogs.fileAnswers = {dir.filePath("pipe.hmg")};
  spec->Save1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            QString::fromUtf8("Konnte \"%1\" nicht speichern: eine benannte Pipe, keine Datei")
                .arg(dir.filePath("pipe.hmg")));
  // A longer waveform file is loaded from its first bytes, and the note says so.
  load(dir.filePath("longer.hmg"), 2050);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note),
            "longer.hmg: 2050 Bytes, die ersten 2049 verwendet");
  // Every text of the translation has its German.
  QFile ts(QStringLiteral(KALVARO_TRANSLATIONS_DIR "/kalvaro_de.ts"));
  ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
  const QString translations = QString::fromUtf8(ts.readAll());
  EXPECT_FALSE(translations.contains("type=\"unfinished\""));
  EXPECT_FALSE(translations.contains("<translation></translation>"));

  // The measurements of a record, and the same in English.
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  const QString figures = spec->MeasurementsText();
  for (const char* word : {"Kanal 1\n", "\nGrundton ", "\nSpitzen:\n", ", eine Aufzeichnung"}) {
    EXPECT_TRUE(figures.contains(QString::fromUtf8(word))) << word << "\n" << figures.toStdString();
  }
  EXPECT_TRUE(spec->Report().Settings.contains("Mittelung: Linear 16: 1 Aufzeichnung"))
      << spec->Report().Settings.join('\n').toStdString();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(40, 150));
  EXPECT_TRUE(spec->ReadoutText().contains("Bin-Wert ")) << spec->ReadoutText().toStdString();
  for (const char* english :
       {"Channel", "fundamental", "peaks", "record", "warning", "invalid", "single", "mean"}) {
    EXPECT_FALSE(figures.contains(english)) << english << "\n" << figures.toStdString();
  }
  Choose(1);
  EXPECT_TRUE(spec->MeasurementsText().startsWith("Channel 1\n"))
      << spec->MeasurementsText().toStdString();
  EXPECT_TRUE(spec->MeasurementsText().contains("\nfundamental "));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// The language chosen is kept for the next start; "Reset view" goes back to
// the original texts.
TEST_F(WindowTextsTest, KeptBetweenStartsAndReset) {
  const std::map<QString, QString> original = Texts();
  Choose(2);
  Recreate();
  EXPECT_TRUE(spec->TextItems[2]->isChecked());
  EXPECT_EQ(spec->File1->title(), "Datei");
  EXPECT_EQ(spec->Button2->text(), "Ende");
  EXPECT_EQ(spec->Button2->toolTip(), "Programm beenden");
  spec->ResetView1->trigger();
  EXPECT_TRUE(spec->TextItems[0]->isChecked());
  EXPECT_EQ(Texts(), original);
  Recreate();
  EXPECT_TRUE(spec->TextItems[0]->isChecked());
  EXPECT_EQ(Texts(), original);
}

}  // namespace
}  // namespace kalvaro
