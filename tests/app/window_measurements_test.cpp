// The measurements panel in the window: hidden at start, shown from the
// "Analysis" menu beside the plot without moving it, its figures against
// numpy's computation of the same samples, their spread over the records.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "cycle_wait.h"
#include "display/db_grid.h"
#include "display/trace.h"
#include "files/waveform_file.h"
#include "numpy_oracle.h"
#include "sim_options.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// 1 ms/div: 200 kHz sampling, bins of 97.65625 Hz; bin 50 with harmonics and noise.
class WindowMeasurementsTest : public WindowFixture {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:4882.8125:100:-0.5,h2=-40,h3=-50,noise=0.5"};
  }
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  // The number after `label` in the panel, e.g. "SNR 41.4 dB" or "(-39.6 dB)".
  double Number(const QString& pattern) const {
    const auto m = QRegularExpression(pattern).match(spec->MeasurementsText());
    EXPECT_TRUE(m.hasMatch()) << pattern.toStdString() << " in\n"
                              << spec->MeasurementsText().toStdString();
    return m.captured(1).toDouble();
  }
};

TEST_F(WindowMeasurementsTest, PanelBesideThePlotWithFiguresAndTheirSpread) {
  QAction* toggle = spec->Analysis1->Measurements1;
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(spec->MeasurementsText(), "");
  const QSize size = spec->size();
  const QPoint plot = spec->Image1->mapTo(spec.get(), QPoint(0, 0));
  const QPoint start = spec->FFTButton->mapTo(spec.get(), QPoint(0, 0));

  Start();
  toggle->trigger();
  EXPECT_EQ(spec->Image1->mapTo(spec.get(), QPoint(0, 0)), plot);
  EXPECT_EQ(spec->FFTButton->mapTo(spec.get(), QPoint(0, 0)), start);
  EXPECT_GT(spec->width(), size.width());
  EXPECT_EQ(spec->height(), size.height());
  const QString text = spec->MeasurementsText();
  EXPECT_TRUE(text.startsWith("Channel 1\nfundamental 4.883 kHz")) << text.toStdString();
  EXPECT_TRUE(text.contains("single record")) << text.toStdString();

  // The figures numpy forms from their definitions by fitting the tones to the
  // record the window holds, with no window: within 0.5 dB.
  numpy::Arrays inputs{
      {"r0", std::vector<double>(spec->Record.Samples1.begin(), spec->Record.Samples1.begin() + SoundPoints)}};
  const auto n = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  const auto fit = [&](const char* field) { return n.at(std::string("r0.") + field)[0]; };
  EXPECT_NEAR(Number(R"(\nTHD [0-9.]+ % \((-?[0-9.]+) dB\))"), fit("thd_db"), 0.5);
  EXPECT_NEAR(Number(R"(\nTHD\+N [0-9.]+ % \((-?[0-9.]+) dB\))"), fit("thdn_db"), 0.5);
  EXPECT_NEAR(Number(R"(\nSNR ([0-9.]+) dB)"), fit("snr_db"), 0.5);
  EXPECT_NEAR(Number(R"(\nSINAD ([0-9.]+) dB)"), fit("sinad_db"), 0.5);
  EXPECT_NEAR(Number(R"(\nSFDR ([0-9.]+) dB)"), fit("sfdr_db"), 0.5);
  EXPECT_NEAR(Number(R"(\nENOB ([0-9.]+) bits)"), fit("enob_bits"), 0.5 / 6.02);
  EXPECT_NEAR(Number(R"(fundamental [0-9.]+ kHz, (-?[0-9.]+) dBFS)"), fit("level_dbfs"), 0.05);

  // A second record gives a spread, or says that it is the first one again
  // (a held waveform has none); another window starts afresh.
  const SampleBlock first = spec->Record.Samples1;
  Start();
  const bool same = spec->Record.Samples1 == first;
  EXPECT_EQ(spec->MeasurementsText().contains("(2 records)"), !same)
      << spec->MeasurementsText().toStdString();
  EXPECT_EQ(spec->MeasurementsText().contains("records identical: no spread to estimate"), same)
      << spec->MeasurementsText().toStdString();
  EXPECT_FALSE(spec->MeasurementsText().contains("+/- 0.00"));
  spec->Analysis1->Windows[3]->trigger();  // Blackman-Harris
  EXPECT_FALSE(spec->MeasurementsText().contains("records)"));
  EXPECT_FALSE(spec->MeasurementsText().contains("records identical"));
  EXPECT_TRUE(spec->MeasurementsText().contains("single record"));

  toggle->trigger();
  EXPECT_EQ(spec->MeasurementsText(), "");
  EXPECT_EQ(spec->size(), size);
}

// Averaging over the records: the status bar says how many it holds; a new
// mode, "Clear average" and another window start it afresh, "Off" hides it.
TEST_F(WindowMeasurementsTest, AveragingCountsItsRecords) {
  AnalysisMenu* menu = spec->Analysis1;
  EXPECT_EQ(spec->AverageText(), "");
  menu->Averages[1]->trigger();  // Linear 4
  for (int i = 1; i <= 5; ++i) {
    Start();
    EXPECT_EQ(spec->AverageText(),
              QString("Linear 4: %1 record%2").arg(std::min(i, 4)).arg(i == 1 ? "" : "s"));
  }
  // The simulator's noise differs from record to record: the trace is the
  // power mean of the last four records' spectra (records 1 to 4 of the run).
  numpy::Arrays inputs;
  const auto options = sim::ParseSimArgs(SimArgs());
  for (std::uint64_t r = 1; r <= 4; ++r) {
    const sim::SampleRecord record = sim::ChannelSamples(*options, 1, r);
    inputs["r" + std::to_string(r)] = std::vector<double>(record.begin(), record.end());
  }
  const auto n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"), inputs, {"spectrum", "hann"});
  for (int k : {50, 300}) {
    double power = 0;
    for (int r = 1; r <= 4; ++r) power += std::pow(n.at("r" + std::to_string(r) + ".hann")[k], 2);
    EXPECT_NEAR(spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[k],
                std::sqrt(power / 4), 1e-9 * std::sqrt(power))
        << k;
  }
  EXPECT_NE(n.at("r1.hann")[300], n.at("r2.hann")[300]);

  menu->Averages[5]->trigger();  // Max hold
  Start();
  EXPECT_EQ(spec->AverageText(), "Max hold: 1 record");
  Start();
  // "Clear average" restarts from the newest record at once.
  menu->ClearAverage1->trigger();
  EXPECT_EQ(spec->AverageText(), "Max hold: 1 record");
  Start();
  EXPECT_EQ(spec->AverageText(), "Max hold: 2 records");
  menu->Windows[2]->trigger();  // flat top: the stored record again, alone
  EXPECT_EQ(spec->AverageText(), "Max hold: 1 record");
  menu->Averages[0]->trigger();
  EXPECT_EQ(spec->AverageText(), "");
}

// A clipped record: every figure of the channel says it is invalid.
TEST_F(WindowMeasurementsTest, ClippedRecordInvalidatesItsFigures) {
  StartSimulator({"--ch1", "sine:4882.8125:140"});
  Recreate();
  Start();
  spec->Analysis1->Measurements1->trigger();
  const QString text = spec->MeasurementsText();
  EXPECT_TRUE(text.startsWith("Channel 1: INVALID (clipping)\nwarning: clipping"))
      << text.toStdString();
  for (const char* figure : {"THD", "THD+N", "SNR", "SINAD", "SFDR", "ENOB"})
    EXPECT_TRUE(text.contains(QString("\n%1 invalid\n").arg(figure))) << figure;
}

// A file of a tone on `bin` (amplitude 120) at the simulator's timebase (1 ms/div).
QString ToneFile(const QTemporaryDir& dir, const QString& name, int bin) {
  SampleBlock samples{};
  for (int n = 0; n < SoundPoints; ++n)
    samples[n] = static_cast<std::uint8_t>(
        std::lround(127.5 + 120 * std::sin(2 * M_PI * bin * n / SoundPoints)));
  const QString path = dir.filePath(name);
  EXPECT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), 13, samples).ok());
  return path;
}

// Each file loaded is analysed on its own: the second file's figures have no
// spread over the first one's.
TEST_F(WindowMeasurementsTest, LoadStartsTheFiguresAfresh) {
  spec->Analysis1->Measurements1->trigger();
  const int bins[] = {37, 61};
  for (int file = 0; file < 2; ++file) {
    dialogs.fileAnswers = {ToneFile(config, QString("tone%1.hmg").arg(file), bins[file])};
    spec->Load1->trigger();
    const QString text = spec->MeasurementsText();
    EXPECT_TRUE(text.contains(", single record\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("records)")) << text.toStdString();
  }
}

// "Clear average" redraws at once: the held maximum of an earlier record
// leaves the trace and the panel, which show the newest record alone.
TEST_F(WindowMeasurementsTest, ClearAverageRedrawsFromTheNewestRecord) {
  AnalysisMenu* menu = spec->Analysis1;
  menu->DbView1->trigger();
  menu->Measurements1->trigger();
  menu->Averages[5]->trigger();  // Max hold
  dialogs.fileAnswers = {ToneFile(config, "loud.hmg", 37)};
  spec->Load1->trigger();
  Start();  // the simulator's tone at bin 50, quieter
  EXPECT_EQ(spec->AverageText(), "Max hold: 2 records");
  const SoundSpectrum& shown = spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown();
  const int loudRow = DbRow(Dbfs(shown.Magnitude[37]), 10, PlotHeight);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(74, loudRow), Channel1Color);
  EXPECT_TRUE(spec->MeasurementsText().contains("fundamental 3.613 kHz"))
      << spec->MeasurementsText().toStdString();

  menu->ClearAverage1->trigger();
  EXPECT_EQ(spec->AverageText(), "Max hold: 1 record");
  EXPECT_NE(spec->Plot1.Image1.Pixel(74, loudRow), Channel1Color);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(100, DbRow(Dbfs(shown.Magnitude[50]), 10, PlotHeight)),
            Channel1Color);
  EXPECT_TRUE(spec->MeasurementsText().contains("fundamental 4.883 kHz"))
      << spec->MeasurementsText().toStdString();
}

}  // namespace
}  // namespace kalvaro
