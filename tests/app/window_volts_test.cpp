// Levels in volts in the window: the oscilloscope's vertical settings from
// "Vertical settings...", a unit from "Units", and what they change: the dB
// view's level labels, the marker readouts, the measurements panel and the
// export, with "uncal." beside volts from default settings; kept between
// starts, and "Reset view" goes back to dBFS.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "cycle_wait.h"
#include "display/db_grid.h"
#include "files/waveform_file.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr int ToneBin = 50;
constexpr double Amplitude = 50;  // codes
constexpr double VoltsPerDiv = 0.05;
constexpr double Offset = 10;  // codes above the centre: 20 mV with DC coupling

// The dBV a level in dBFS stands for at 50 mV/div, probe x1 and 25 codes per
// division: a full-scale sine (127.5 codes) is 127.5 x 2 mV peak.
double DbvOfDbfs(double dbfs) {
  return dbfs + 20 * std::log10(127.5 * VoltsPerDiv / 25 / std::sqrt(2.0));
}

// The level a readout shows for marker `name` in `unit`, or NaN.
double ShownLevel(const QString& readout, const QString& name, const QString& unit) {
  const QRegularExpression re(name + R"( \S+ \S+ (-?[0-9.]+) )" + unit);
  const auto m = re.match(readout);
  return m.hasMatch() ? m.captured(1).toDouble() : NAN;
}

// The topmost row of `colour` in columns x - 2 .. x + 2 of the plot; -1: none.
int TopRowOf(const Plot& plot, int x, TColor colour) {
  for (int y = 0; y < plot.Image1.Height(); ++y) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (plot.Image1.Pixel(x + dx, y) == colour) return y;
    }
  }
  return -1;
}

class WindowVoltsTest : public WindowFixture {
 protected:
  void LoadTone(double amplitude = Amplitude) {
    SampleBlock samples{};
    for (std::size_t n = 0; n < SampleCount; ++n) {
      samples[n] = static_cast<std::uint8_t>(
          std::lround(128 + Offset + amplitude * std::sin(2 * M_PI * ToneBin * n / 2048.0)));
    }
    const QString path = config.filePath("tone.hmg");
    ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), 13, samples).ok());
    dialogs.fileAnswers = {path};
    spec->Load1->trigger();
  }
  void ChooseUnit(LevelUnit unit) {
    spec->Analysis1->Units[static_cast<std::size_t>(unit)]->trigger();
  }
  // "Vertical settings..." answered with channel 1 at 50 mV/div and, when
  // `codes` > 0, that many codes per division as a calibration found them.
  void SetVertical(double codes = 0) {
    dialogs.verticalAnswer = [codes](VerticalChoice& c) {
      c.Channels[0].Step = *VoltsPerDivStep(VoltsPerDiv);
      c.Channels[0].StepCodesPerDiv[c.Channels[0].Step] = codes;
      return true;
    };
    spec->Analysis1->Vertical1->trigger();
  }
  // The same with channel 1 at 50 mV/div and channel 2 at 20 mV/div.
  void SetBothVertical() {
    dialogs.verticalAnswer = [](VerticalChoice& c) {
      c.Channels[0].Step = *VoltsPerDivStep(0.05);
      c.Channels[1].Step = *VoltsPerDivStep(0.02);
      return true;
    };
    spec->Analysis1->Vertical1->trigger();
  }
  std::vector<QString> Labels() const { return spec->Plot1.LevelLabels; }
};

TEST_F(WindowVoltsTest, DbvLabelsReadoutsAndPanelSayUncalUntilCalibrated) {
  EXPECT_TRUE(spec->Analysis1->Units[0]->isChecked()) << "dBFS at start";
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Measurements1->setChecked(true);
  LoadTone();
  ASSERT_EQ(Labels().size(), 6u);
  EXPECT_EQ(Labels().back(), "-10 dBFS");
  EXPECT_EQ(Labels().front(), "-60 dBFS");
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(2 * ToneBin, 150));
  EXPECT_TRUE(spec->ReadoutText().contains(" dBFS")) << spec->ReadoutText().toStdString();
  EXPECT_FALSE(spec->MeasurementsText().contains("dBV"));

  SetVertical();
  ChooseUnit(LevelUnit::Dbv);
  EXPECT_EQ(dialogs.verticalDialogs, 1);
  // Each grid line's label names its level in dBV; the top one says "uncal.".
  const std::vector<QString> labels = Labels();
  ASSERT_EQ(labels.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const QString dbv =
        QString::number(DbvOfDbfs(-10.0 * (6 - i)), 'f', 1).replace('.', spec->Plot1.DecimalSeparator);
    EXPECT_EQ(labels[i], dbv + " dBV" + (i == 5 ? " uncal." : "")) << i;
  }
  // The tone of 50 codes at 50 mV/div: 70.71 mVrms, -23.01 dBV.
  const double truth = 20 * std::log10(Amplitude * VoltsPerDiv / 25 / std::sqrt(2.0));
  const QString readout = spec->ReadoutText();
  EXPECT_NEAR(ShownLevel(readout, "L", "dBV uncal\\."), truth, 0.05) << readout.toStdString();
  // The trace stays where the dBFS scale put it: channel 1 is the axis.
  const double dbfs = Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[ToneBin]);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(2 * ToneBin, DbRow(dbfs, 10, PlotHeight)), Channel1Color);
  const QString panel = spec->MeasurementsText();
  EXPECT_TRUE(panel.contains(QRegularExpression(R"(Fundamental 70\.[67] mVrms, -23\.0[0-2] dBV uncal\.)")))
      << panel.toStdString();
  EXPECT_TRUE(panel.contains(QString::fromUtf8("V/√Hz uncal."))) << panel.toStdString();

  // Calibrated: the same levels without the mark.
  SetVertical(25);
  EXPECT_FALSE(Labels().back().contains("uncal.")) << Labels().back().toStdString();
  EXPECT_NEAR(ShownLevel(spec->ReadoutText(), "L", "dBV"), truth, 0.05);
  EXPECT_FALSE(spec->ReadoutText().contains("uncal."));
  EXPECT_FALSE(spec->MeasurementsText().contains("uncal."));
  EXPECT_TRUE(spec->MeasurementsText().contains("\nDC 20.0 mV")) << spec->MeasurementsText().toStdString();
  // AC coupling: the oscilloscope took the DC level away, so none is shown.
  dialogs.verticalAnswer = [](VerticalChoice& c) {
    c.Channels[0].Couple = Coupling::Ac;
    return true;
  };
  spec->Analysis1->Vertical1->trigger();
  EXPECT_FALSE(spec->MeasurementsText().contains("\nDC ")) << spec->MeasurementsText().toStdString();

  // dBu and dBm into 50 ohm: dBV + 2.218 and dBV + 13.010.
  ChooseUnit(LevelUnit::Dbu);
  EXPECT_NEAR(ShownLevel(spec->ReadoutText(), "L", "dBu"), truth + 2.218, 0.05);
  ChooseUnit(LevelUnit::Dbm50);
  EXPECT_NEAR(ShownLevel(spec->ReadoutText(), "L", "dBm"), truth + 13.010, 0.05);
  // V: the labels and the readout in volts.
  ChooseUnit(LevelUnit::Volts);
  EXPECT_TRUE(Labels().back().endsWith(" mV")) << Labels().back().toStdString();
  EXPECT_TRUE(spec->ReadoutText().contains(QRegularExpression(R"(70\.[67] mV)")))
      << spec->ReadoutText().toStdString();

  // The export holds the settings and the unit's columns.
  const QString csv = config.filePath("tone.csv");
  dialogs.fileAnswers = {csv};
  spec->Analysis1->ExportSpectrum1->trigger();
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString table = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(table.contains("# ch1 vertical: 50 mV/div, probe x1, 25 codes/div (calibrated), AC\n"));
  EXPECT_TRUE(table.contains("\nbin,frequency_hz,ch1_magnitude,ch1_dbfs,ch1_dbv,ch1_vrms\n"));

  // Kept for the next start; "Reset view" goes back to dBFS and the defaults.
  Recreate();
  EXPECT_EQ(spec->Analysis1->Unit(), LevelUnit::Volts);
  EXPECT_EQ(spec->Vertical()[0].VoltsPerDiv(), VoltsPerDiv);
  EXPECT_TRUE(spec->Vertical()[0].Calibrated());
  spec->ResetView1->trigger();
  EXPECT_EQ(spec->Analysis1->Unit(), LevelUnit::Dbfs);
  EXPECT_EQ(spec->Vertical()[0], VerticalSettings{});
}

// With both channels shown the labels are channel 1's; channel 2's trace lies
// on that scale, lifted by what its own settings add.
// The dialog fetches channel 2's record itself in mode "CH 1": the record is
// the oscilloscope's channel 2 (its 250 Hz square of +-40 codes), and the
// window's picture, status, figures and history stay as the loaded file left them.
TEST_F(WindowVoltsTest, TheDialogFetchesItsRecordAndTheWindowKeepsItsOwn) {
  LoadTone();
  const QImage picture = spec->PlotImage();
  const QString status = spec->StatusText();
  const int history = spec->Pipeline.Channel(AnalysedChannel::Ch1).History().Records();
  std::optional<SampleBlock> fetched;
  QString said;
  dialogs.verticalAnswer = [&](VerticalChoice& c) {
    if (!c.Fetch) return false;
    fetched = c.Fetch(2, &said);
    return false;
  };
  spec->Analysis1->Vertical1->trigger();
  ASSERT_TRUE(fetched) << said.toStdString();
  EXPECT_TRUE(said.startsWith("CH2 at ")) << said.toStdString();
  const auto [low, high] = std::minmax_element(fetched->begin(), fetched->begin() + SampleCount);
  EXPECT_NEAR(*high - *low, 80, 6);
  EXPECT_EQ(spec->PlotImage(), picture);
  EXPECT_EQ(spec->StatusText(), status);
  EXPECT_EQ(spec->Pipeline.Channel(AnalysedChannel::Ch1).History().Records(), history);
  EXPECT_FALSE(spec->Measuring());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowVoltsTest, ChannelTwoTraceOnChannelOnesScale) {
  const std::string tone = std::to_string(20 * 97.65625);
  StartSimulator({"--ch1", "sine:" + tone + ":50", "--ch2", "sine:" + std::to_string(40 * 97.65625) + ":50"});
  Recreate();
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  spec->Analysis1->DbView1->trigger();
  SetBothVertical();
  ChooseUnit(LevelUnit::Dbv);
  // A measurement of channel 1 alone brings no record of channel 2 to
  // calibrate on; one of both channels does.
  const auto records = [this] {
    std::array<bool, 2> offered{};
    dialogs.verticalAnswer = [&offered](VerticalChoice& c) {
      offered = {c.Records[0] != nullptr, c.Records[1] != nullptr};
      return false;
    };
    spec->Analysis1->Vertical1->trigger();
    return offered;
  };
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Ch1)]->click();
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_EQ(records(), (std::array<bool, 2>{true, false}));
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_EQ(records(), (std::array<bool, 2>{true, true}));
  ASSERT_TRUE(WaitUntilIdle(*spec));
  const double ch2 = Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch2).Shown().Magnitude[40]);
  const double lift = 20 * std::log10(0.02 / 0.05);  // a code of channel 2 is 0.4 of channel 1's
  EXPECT_EQ(spec->Plot1.Image1.Pixel(80, DbRow(ch2 + lift, 10, PlotHeight)), Channel2Color);
  EXPECT_NE(DbRow(ch2 + lift, 10, PlotHeight), DbRow(ch2, 10, PlotHeight));
}

// The linear view draws the references too, on the scale of its first
// trace: at the tone, a reference of the same tone at half or a quarter of the
// amplitude reaches half or a quarter of the live trace's height (the linear
// view's heights are linear in magnitude), whatever the amplitude regulation
// made of the live trace. The report's linear plot holds it alike.
TEST_F(WindowVoltsTest, LinearViewDrawsReferencesOnItsTracesScale) {
  const int x = 2 * ToneBin;  // the linear view's column of the tone
  const int bottom = PlotHeight - 2;
  for (const double ratio : {0.5, 0.25}) {
    spec->References1->SetReferences({});
    LoadTone(Amplitude * ratio);
    spec->References1->Store1->trigger();
    ASSERT_EQ(spec->References1->References().size(), 1u);
    LoadTone();
    // Without the automatic amplitude, at a position where the live trace
    // is not cut at the top.
    if (spec->AvrCheckBox->isChecked()) spec->AvrCheckBox->click();
    while (TopRowOf(spec->Plot1, x, Channel1Color) <= bottom - 255 &&
           spec->TrackBar1->value() < spec->TrackBar1->maximum()) {
      spec->TrackBar1->setValue(spec->TrackBar1->value() + 1);
    }
    const TColor colour = spec->References1->References()[0].Colour;
    const int live = bottom - TopRowOf(spec->Plot1, x, Channel1Color);
    const int kept = bottom - TopRowOf(spec->Plot1, x, colour);
    ASSERT_GT(live, 60) << "the regulated trace stands well up";
    ASSERT_LT(live, 255) << "and is not cut at the top";
    // Within a dash's gap (4 pixels) and the bin values' truncation.
    EXPECT_NEAR(kept, live * ratio, 5) << "ratio " << ratio;
    // The report's linear plot holds it on the same scale: at the tone,
    // the ratio of the two tones' amplitudes to the live bin value.
    const ReportContent report = spec->Report();
    ASSERT_EQ(report.Traces.size(), 2u);
    EXPECT_TRUE(report.Traces[0].Dashed);
    const std::size_t at = static_cast<std::size_t>(ToneBin - report.FirstBin);
    EXPECT_NEAR(report.Traces[0].Values.at(at) / report.Traces[1].Values.at(at), ratio, 0.01);
    EXPECT_EQ(spec->StatusSectionText(StatusSection::Reference),
              "Reference " + spec->References1->References()[0].Name);
  }
  spec->Analysis1->Units[static_cast<std::size_t>(LevelUnit::Dbv)]->trigger();
  EXPECT_GT(TopRowOf(spec->Plot1, x, spec->References1->References()[0].Colour), 0)
      << "a reference of the axis channel stays where it is in a level of volts";
}

// A reference kept in a level of volts lies on the axis channel's scale as its
// own channel's trace would: channel 2's tone, kept in dBV at 20 mV/div, is
// drawn 20 log10(0.02 / 0.05) dB lower on channel 1's axis at 50 mV/div. One
// kept in dBFS names no volts and stays as it was kept.
TEST_F(WindowVoltsTest, ReferenceOfChannelTwoOnChannelOnesAxis) {
  StartSimulator({"--ch1", "sine:" + std::to_string(20 * 97.65625) + ":50", "--ch2",
                  "sine:" + std::to_string(40 * 97.65625) + ":50"});
  Recreate();
  const auto mode = [this](ChannelMode m) {
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(m)]->click();
  };
  spec->Analysis1->DbView1->trigger();
  SetBothVertical();
  mode(ChannelMode::Ch2);
  const double lift = 20 * std::log10(0.02 / 0.05);
  for (const LevelUnit kept : {LevelUnit::Dbv, LevelUnit::Dbfs}) {
    spec->References1->SetReferences({});
    ChooseUnit(kept);
    mode(ChannelMode::Ch2);
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    const double ch2 = Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch2).Shown().Magnitude[40]);
    spec->References1->Store1->trigger();
    ASSERT_EQ(spec->References1->References().size(), 1u);
    const TColor colour = spec->References1->References()[0].Colour;
    ChooseUnit(LevelUnit::Dbv);
    mode(ChannelMode::Ch1);
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    const double shift = kept == LevelUnit::Dbfs ? 0.0 : lift;
    EXPECT_NEAR(TopRowOf(spec->Plot1, 80, colour), DbRow(ch2 + shift, 10, PlotHeight), 4)
        << "kept in " << UnitSymbol(kept);
  }
}

}  // namespace
}  // namespace kalvaro
