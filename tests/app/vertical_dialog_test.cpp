#include "app/vertical_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "sim_signal.h"

namespace kalvaro {
namespace {

// A record of a simulated oscilloscope whose true gain is `codesPerDiv` at
// `voltsPerDiv`; the signal's levels are in volts at its input.
SampleBlock Record(const std::string& signal, double voltsPerDiv, double codesPerDiv) {
  const auto parsed = sim::ParseSignal(signal);
  EXPECT_TRUE(parsed) << signal;
  const auto r = sim::GenerateSamples(sim::InCodes(*parsed, codesPerDiv / voltsPerDiv), 9, 3);
  SampleBlock block{};
  std::copy(r.begin(), r.end(), block.begin());
  return block;
}

VerticalChoice At50mV() {
  VerticalChoice choice;
  choice.Channels[0].Step = *VoltsPerDivStep(0.05);
  return choice;
}

// The dialog as a user drives it: the calibrator on channel 1 at 50 mV/div,
// its 0.2 V peak to peak entered, "Calibrate": the codes per division of the
// oscilloscope's true gain, for that volts/div only.
TEST(VerticalDialog, CalibratesTheChannelAtItsVoltsPerDiv) {
  const SampleBlock calibrator = Record("square:20000:0.1V,noise=0.7", 0.05, 27.3);
  VerticalChoice choice = At50mV();
  choice.Records[0] = &calibrator;
  VerticalDialog dialog(choice);
  auto& ch1 = dialog.Fields[0];
  EXPECT_EQ(ch1.VoltsPerDiv->currentText(), "50 mV");
  EXPECT_EQ(ch1.Probe->currentText(), "x1");
  EXPECT_EQ(ch1.CodesPerDiv->value(), 25.0);
  EXPECT_EQ(ch1.CodesState->text(), "default");
  EXPECT_EQ(dialog.Fields[1].VoltsPerDiv->currentText(), "1 V");

  dialog.CalValue->setValue(0.2);
  QTest::mouseClick(dialog.Calibrate1, Qt::LeftButton);
  EXPECT_TRUE(dialog.CalResult->text().startsWith("CH1 calibrated at 50 mV/div"))
      << dialog.CalResult->text().toStdString();
  EXPECT_EQ(ch1.CodesState->text(), "calibrated");
  EXPECT_NEAR(ch1.CodesPerDiv->value() / 27.3, 1, 0.01);
  auto settings = dialog.Settings();
  EXPECT_TRUE(settings[0].Calibrated());
  EXPECT_NEAR(settings[0].CodesPerDiv() / 27.3, 1, 0.01);
  EXPECT_FALSE(settings[1].Calibrated());

  // Another volts/div has its own (here the default) codes per division.
  ch1.VoltsPerDiv->setCurrentText("100 mV");
  EXPECT_EQ(ch1.CodesState->text(), "default");
  EXPECT_EQ(ch1.CodesPerDiv->value(), 25.0);
  EXPECT_FALSE(dialog.Settings()[0].Calibrated());
  ch1.VoltsPerDiv->setCurrentText("50 mV");
  EXPECT_EQ(ch1.CodesState->text(), "calibrated");

  // A number typed by hand stands for that volts/div as well.
  dialog.Fields[1].CodesPerDiv->setValue(24.5);
  EXPECT_EQ(dialog.Fields[1].CodesState->text(), "calibrated");
  EXPECT_EQ(dialog.Settings()[1].CodesPerDiv(), 24.5);
}

// "Fetch record" takes a record of the channel chosen from the window's
// fetch, says what it fetched, and "Calibrate" works on it; a failed fetch
// says why and leaves nothing to calibrate on.
TEST(VerticalDialog, FetchesTheRecordOfTheChannelItCalibrates) {
  const SampleBlock calibrator = Record("square:20000:1V,noise=0.7", 1.0, 31.0);
  VerticalChoice choice;
  std::vector<int> asked;
  bool fail = true;
  choice.Fetch = [&](int channel, QString* said) -> std::optional<SampleBlock> {
    asked.push_back(channel);
    if (fail) {
      *said = "Oszilloskop reagiert nicht";
      return std::nullopt;
    }
    *said = "CH2 at 14:02:31";
    return calibrator;
  };
  VerticalDialog dialog(choice);
  ASSERT_NE(dialog.Fetch1, nullptr);
  dialog.CalChannel->setCurrentIndex(1);
  dialog.CalValue->setValue(2.0);
  QTest::mouseClick(dialog.Fetch1, Qt::LeftButton);
  EXPECT_EQ(dialog.CalResult->text(), "No record fetched: Oszilloskop reagiert nicht");
  QTest::mouseClick(dialog.Calibrate1, Qt::LeftButton);
  EXPECT_TRUE(dialog.CalResult->text().contains("no record of it yet"))
      << dialog.CalResult->text().toStdString();

  fail = false;
  QTest::mouseClick(dialog.Fetch1, Qt::LeftButton);
  EXPECT_TRUE(dialog.CalResult->text().startsWith("Fetched CH2 at 14:02:31"))
      << dialog.CalResult->text().toStdString();
  QTest::mouseClick(dialog.Calibrate1, Qt::LeftButton);
  EXPECT_TRUE(dialog.CalResult->text().startsWith("CH2 calibrated at 1 V/div"))
      << dialog.CalResult->text().toStdString();
  EXPECT_NEAR(dialog.Fields[1].CodesPerDiv->value() / 31.0, 1, 0.01);
  EXPECT_EQ(asked, (std::vector<int>{2, 2}));
  // Without a fetch offered the dialog reads as before.
  VerticalDialog plain(VerticalChoice{});
  EXPECT_EQ(plain.Fetch1, nullptr);
  EXPECT_TRUE(plain.CalResult->text().contains("press \"Start\", then \"Calibrate\""));
}

TEST(VerticalDialog, RefusalsAreShownInTheDialog) {
  const SampleBlock clipped = Record("square:20000:0.5V", 0.05, 25);
  const SampleBlock small = Record("sine:40000:5mV", 0.05, 25);
  struct Case {
    const SampleBlock* record;
    int channel;
    int shape;  // 0 square, 1 sine
    const char* says;
  };
  const Case cases[] = {
      {&clipped, 0, 0, "CH1 not calibrated: the record touches 0 or 255 (clipped)"},
      {&small, 0, 1, "CH1 not calibrated: the signal spans"},
      {nullptr, 1, 0, "CH2 not calibrated: there is no record of it yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    VerticalChoice choice = At50mV();
    choice.Channels[1].Step = *VoltsPerDivStep(0.05);
    choice.Records[c.channel] = c.record;
    VerticalDialog dialog(choice);
    dialog.CalChannel->setCurrentIndex(c.channel);
    dialog.CalShape->setCurrentIndex(c.shape);
    dialog.CalValue->setValue(0.2);
    QTest::mouseClick(dialog.Calibrate1, Qt::LeftButton);
    EXPECT_TRUE(dialog.CalResult->text().startsWith(c.says))
        << dialog.CalResult->text().toStdString();
    EXPECT_EQ(dialog.Settings(), choice.Channels);
  }
}

TEST(VerticalDialog, ProbeAndCouplingAsTyped) {
  VerticalDialog dialog(At50mV());
  auto& ch2 = dialog.Fields[1];
  ch2.Probe->setEditText("20x");
  ch2.Coupling->setCurrentText("AC");
  ch2.VoltsPerDiv->setCurrentText("20 V");
  EXPECT_TRUE(dialog.Ok1->isEnabled());
  const VerticalSettings v = dialog.Settings()[1];
  EXPECT_EQ(v.Probe, 20.0);
  EXPECT_EQ(v.Couple, Coupling::Ac);
  EXPECT_EQ(v.VoltsPerDiv(), 20.0);
  ch2.Probe->setEditText("ten");
  EXPECT_FALSE(dialog.Ok1->isEnabled());
  EXPECT_FALSE(dialog.Calibrate1->isEnabled());
  ch2.Probe->setEditText("x100");
  EXPECT_TRUE(dialog.Ok1->isEnabled());
}

// Every text of the dialog in German differs from its English one, but for
// the names that are the same in both; a refusal's reason comes in German too.
TEST(VerticalDialog, InGerman) {
  const auto texts = [](const VerticalDialog& d) {
    QStringList all{d.windowTitle()};
    for (const QWidget* w : d.findChildren<QWidget*>()) {
      if (const auto* l = qobject_cast<const QLabel*>(w)) all << l->text();
      if (const auto* b = qobject_cast<const QAbstractButton*>(w)) all << b->text();
      if (const auto* g = qobject_cast<const QGroupBox*>(w)) all << g->title();
      if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i) all << c->itemText(i);
      }
    }
    return all;
  };
  const SampleBlock clipped = Record("square:20000:0.5V", 0.05, 25);
  VerticalChoice choice = At50mV();
  choice.Records[0] = &clipped;
  ASSERT_TRUE(UseTexts(TextLanguage::English));
  const QStringList english = texts(VerticalDialog(choice));
  ASSERT_TRUE(UseTexts(TextLanguage::German));
  VerticalDialog german(choice);
  const QStringList shown = texts(german);
  ASSERT_EQ(shown.size(), english.size());
  const QStringList alike = {"CH1", "CH2", "DC", "AC", "OK", "x1", "x10", "x100", "25,00", "25.00"};
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (alike.contains(shown[i]) || shown[i].endsWith(" V") || shown[i].endsWith(" mV")) continue;
    EXPECT_NE(shown[i], english[i]) << shown[i].toStdString();
  }
  EXPECT_EQ(german.windowTitle(), "Vertikaleinstellungen");
  QTest::mouseClick(german.Calibrate1, Qt::LeftButton);
  EXPECT_TRUE(german.CalResult->text().startsWith(
      QString::fromUtf8("CH1 nicht kalibriert: die Aufzeichnung berührt 0 oder 255")))
      << german.CalResult->text().toStdString();
  UseTexts(TextLanguage::Original);
}

}  // namespace
}  // namespace kalvaro
