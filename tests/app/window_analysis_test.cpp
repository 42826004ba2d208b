// The "Analysis" menu in the window: levels in dBFS and marker readouts
// against numpy's computation of the same samples, markers over new pictures,
// content above the displayed band, and the export of what is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "cycle_wait.h"
#include "display/db_grid.h"
#include "display/markers.h"
#include "files/waveform_file.h"
#include "numpy_oracle.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr double Bin = 97.65625;  // Hz per bin at 1 ms/div, the simulator's default

// The level and frequency a marker's readout shows.
struct Shown {
  double frequency = NAN;  // Hz
  double level = NAN;      // dBFS
};

Shown ParseMarker(const QString& readout, const QString& name) {
  static const QRegularExpression re(R"((\w) (-?[0-9.]+) (MHz|kHz|Hz|mHz) (-?[0-9.]+|-inf) dBFS)");
  Shown s;
  for (auto it = re.globalMatch(readout); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(1) != name) continue;
    const double unit = m.captured(3) == "MHz"   ? 1e6
                        : m.captured(3) == "kHz" ? 1e3
                        : m.captured(3) == "Hz"  ? 1
                                                 : 1e-3;
    s.frequency = m.captured(2).toDouble() * unit;
    s.level = m.captured(4).toDouble();
  }
  return s;
}

std::vector<double> Values(const SampleBlock& samples) {
  return std::vector<double>(samples.begin(), samples.begin() + SoundPoints);
}

// numpy's magnitudes of the record under each window ("rec.hann", ...).
numpy::Arrays NumpySpectra(const SampleBlock& samples) {
  return numpy::Run(numpy::Script("sound_spectrum_numpy.py"), {{"rec", Values(samples)}},
                    {"spectrum", "all"});
}

double Db(double magnitude) {
  return 20 * std::log10(magnitude);
}

class WindowAnalysisTest : public WindowFixture {
 protected:
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void Click(Qt::MouseButton button, int x) {
    QTest::mouseClick(spec->Image1, button, {}, QPoint(x, 150));
  }
  void ChooseWindow(WindowKind kind) {
    for (std::size_t i = 0; i < AllWindows.size(); ++i) {
      if (AllWindows[i] == kind) spec->Analysis1->Windows[i]->trigger();
    }
  }
  void SetDbView(bool on) {
    if (spec->Analysis1->DbView1->isChecked() != on) spec->Analysis1->DbView1->trigger();
  }
  // Whether column x shows a marker line of `colour` on rows 31..299.
  bool MarkerLineAt(int x, TColor colour) const {
    for (int y = 31; y < PlotHeight; ++y) {
      if (spec->Plot1.Image1.Pixel(x, y) != colour) return false;
    }
    return true;
  }
};

// Full-scale sines on a bin centre read 0 dBFS under every window, and
// between two bins within the window's scalloping loss (flat top 0.1 dB);
// the readout's frequency is the tone's, interpolated between bins.
TEST_F(WindowAnalysisTest, MarkersReadTheLevelsAndFrequenciesOfTones) {
  struct Case {
    double bins;  // the tone's frequency in bins
    WindowKind window;
    double tolerance;  // dB around the tone's own level
  };
  const Case cases[] = {
      {20, WindowKind::Rectangular, 0.2},      {20, WindowKind::Hann, 0.2},
      {20, WindowKind::FlatTop, 0.2},          {20, WindowKind::BlackmanHarris, 0.2},
      {57.5, WindowKind::FlatTop, 0.1},        {31.3, WindowKind::Hann, 1.43},
      {31.3, WindowKind::BlackmanHarris, 0.83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bins) + " " + InfoOf(c.window).Name);
    const double frequency = c.bins * Bin;
    StartSimulator({"--ch1", "sine:" + std::to_string(frequency) + ":127"});
    Recreate();
    SetDbView(true);
    ChooseWindow(c.window);
    spec->Analysis1->Snap1->trigger();
    Start();
    // Clicks 2 and 3 bins off the peak snap to it.
    const int peak = static_cast<int>(std::nearbyint(c.bins));
    Click(Qt::LeftButton, 2 * peak + 5);
    Click(Qt::RightButton, 2 * peak - 6);
    EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 2 * peak);
    EXPECT_EQ(spec->Plot1.Markers.MarkerRightX, 2 * peak);

    const Shown left = ParseMarker(spec->ReadoutText(), "L");
    const double amplitudeDb = Db(127 / 127.5);  // the tone's own level
    EXPECT_NEAR(left.level, amplitudeDb, c.tolerance);
    EXPECT_NEAR(left.frequency, frequency, Bin / 10);
    EXPECT_TRUE(spec->ReadoutText().contains(QString::fromUtf8("\u0394f +0 Hz")))
        << spec->ReadoutText().toStdString();

    // The level the window reads is numpy's of the same samples.
    const numpy::Arrays n = NumpySpectra(spec->Record.Samples1);
    const std::vector<double>& m = n.at(std::string("rec.") + InfoOf(c.window).Name);
    for (int k = 0; k < PlotBins; ++k) {
      if (Db(m[k]) < -150) continue;
      ASSERT_NEAR(Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[k]), Db(m[k]),
                  1e-6)
          << "bin " << k;
    }
    if (c.bins == std::floor(c.bins)) {
      EXPECT_NEAR(left.level, Db(m[peak]), 0.051);
    }
  }
}

// A sine 40 dB below full scale, dithered so that the 8-bit record keeps its
// level, read from a file: -40 dBFS within 0.5 dB, as numpy reads it.
TEST_F(WindowAnalysisTest, FortyDbDownReadsMinusForty) {
  SampleBlock samples{};
  for (int n = 0; n < SoundPoints; ++n) {
    const double dither = std::fmod(n * 0.6180339887498949, 1.0) - 0.5;
    samples[n] = static_cast<std::uint8_t>(
        std::lround(128 + 1.275 * std::sin(2 * M_PI * 37 * n / 2048.0) + dither));
  }
  const QString path = config.filePath("quiet.hmg");
  ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), 13, samples).ok());
  SetDbView(true);
  dialogs.fileAnswers = {path};
  spec->Load1->trigger();
  Click(Qt::LeftButton, 74);

  const numpy::Arrays n = NumpySpectra(samples);
  const double expected = Db(n.at("rec.hann")[37]);
  const Shown left = ParseMarker(spec->ReadoutText(), "L");
  EXPECT_NEAR(left.level, -40, 0.5);
  EXPECT_NEAR(left.level, expected, 0.051);
  EXPECT_NEAR(left.frequency, 37 * Bin, Bin / 10);
  // The trace passes through that level.
  EXPECT_EQ(spec->Plot1.Image1.Pixel(
                74, DbRow(Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[37]),
                          10, PlotHeight)),
            Channel1Color);
}

// "CH1 - 2" in the dB view shows the spectrum of the difference of the two
// records, as numpy finds it in channel 1 minus channel 2.
TEST_F(WindowAnalysisTest, DifferenceModeShowsTheDifferenceSignal) {
  const std::string tone = std::to_string(20 * Bin);
  StartSimulator({"--ch1", "sine:" + tone + ":110", "--ch2", "sine:" + tone + ":50"});
  Recreate();
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Difference)]->click();
  SetDbView(true);
  Start();
  Click(Qt::LeftButton, 40);
  std::vector<double> difference(SoundPoints);
  for (int n = 0; n < SoundPoints; ++n) {
    difference[n] = 128.0 + spec->Record.Samples1[n] - spec->Record.Samples2[n];
  }
  const numpy::Arrays n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"),
                                     {{"rec", difference}}, {"spectrum", "hann"});
  const double expected = Db(n.at("rec.hann")[20]);
  EXPECT_NEAR(expected, Db(60 / 127.5), 0.1);
  EXPECT_NEAR(ParseMarker(spec->ReadoutText(), "L").level, expected, 0.1);
  const SoundSpectrum& shown = spec->Pipeline.Channel(AnalysedChannel::Difference).Shown();
  EXPECT_EQ(spec->Plot1.Image1.Pixel(40, DbRow(Dbfs(shown.Magnitude[20]), 10, PlotHeight)),
            Channel1Color);
  // The exact difference: no bin carries the noise of halving it into 8 bits.
  const std::vector<double>& m = n.at("rec.hann");
  for (int k = 0; k < SoundBins; ++k) ASSERT_NEAR(shown.Magnitude[k], m[k], 1e-12) << "bin " << k;
}

// Both markers set: the difference of the right one to the left one.
TEST_F(WindowAnalysisTest, TwoMarkersShowTheirDifference) {
  StartSimulator(
      {"--ch1", "twotone:" + std::to_string(20 * Bin) + ":" + std::to_string(60 * Bin) + ":60"});
  Recreate();
  SetDbView(true);
  spec->Analysis1->Snap1->trigger();
  Start();
  Click(Qt::LeftButton, 41);
  Click(Qt::RightButton, 119);
  const QString text = spec->ReadoutText();
  const Shown left = ParseMarker(text, "L");
  const Shown right = ParseMarker(text, "R");
  EXPECT_NEAR(left.frequency, 20 * Bin, Bin / 10);
  EXPECT_NEAR(right.frequency, 60 * Bin, Bin / 10);
  static const QRegularExpression delta(
      QString::fromUtf8("\u0394f \\+([0-9.]+) kHz  \u0394L (-?[0-9.]+) dB"));
  const auto m = delta.match(text);
  ASSERT_TRUE(m.hasMatch()) << text.toStdString();
  EXPECT_NEAR(m.captured(1).toDouble() * 1000, 40 * Bin, Bin / 10);
  EXPECT_NEAR(m.captured(2).toDouble(), right.level - left.level, 0.11);
  // Each label inside the plot shows its frequency and level, apart.
  EXPECT_FALSE(spec->Plot1.Overlay.Readout[0].isEmpty());
  EXPECT_TRUE(spec->Plot1.Overlay.Readout[0].endsWith("dBFS"));
}

// The markers lie over every new picture, in either view; taking them away
// shows exactly the picture without them. A marker at column 0 goes too.
TEST_F(WindowAnalysisTest, MarkersStayThroughNewPicturesAndLeaveNothingBehind) {
  Start();
  const QImage linear = spec->PlotImage();
  SetDbView(true);
  const QImage db = spec->PlotImage();
  EXPECT_FALSE(db == linear);

  Click(Qt::LeftButton, 0);
  Click(Qt::RightButton, 300);
  Start();
  EXPECT_TRUE(MarkerLineAt(0, LeftMarkerColor));
  EXPECT_TRUE(MarkerLineAt(300, RightMarkerColor));
  SetDbView(false);
  EXPECT_TRUE(MarkerLineAt(0, LeftMarkerColor));
  EXPECT_TRUE(MarkerLineAt(300, RightMarkerColor));
  spec->Analysis1->RemoveMarkers1->trigger();
  EXPECT_TRUE(spec->PlotImage() == linear);
  EXPECT_EQ(spec->ReadoutText(), "");

  SetDbView(true);
  Click(Qt::LeftButton, 0);
  Click(Qt::LeftButton, 200);
  Click(Qt::RightButton, 210);
  spec->Analysis1->RemoveMarkers1->trigger();
  EXPECT_TRUE(spec->PlotImage() == db);
}

// The dB view has its own fixed scale: the amplitude controls rest, and come
// back as they were.
TEST_F(WindowAnalysisTest, AmplitudeControlsRestInTheDbView) {
  EXPECT_FALSE(spec->Analysis1->DbView());
  EXPECT_EQ(spec->Analysis1->Window(), WindowKind::Hann);
  EXPECT_FALSE(spec->Analysis1->Snap());
  spec->AvrCheckBox->click();
  ASSERT_TRUE(spec->TrackBar1->isEnabled());
  SetDbView(true);
  EXPECT_FALSE(spec->TrackBar1->isEnabled());
  EXPECT_FALSE(spec->AvrCheckBox->isEnabled());
  SetDbView(false);
  EXPECT_TRUE(spec->TrackBar1->isEnabled());
  EXPECT_TRUE(spec->AvrCheckBox->isEnabled());
  // Nothing measured yet: switching views draws nothing.
  EXPECT_TRUE(spec->PlotImage().isNull());
}

// A sine between an eighth and half of the sample rate folds into the linear
// view as a false peak, which the linear view names once "Name folded
// content" is chosen; the dB view does not show it and names it.
TEST_F(WindowAnalysisTest, ContentAboveTheBandIsNamedNotDrawn) {
  StartSimulator({"--ch1", "sine:40000:100"});
  Recreate();
  Start();
  EXPECT_EQ(spec->AboveBandText(), "") << "only the dB view looks above the band";
  // Chosen, the linear view says where it draws it folded: at 10 kHz.
  spec->FoldedNotice1->trigger();
  EXPECT_TRUE(spec->AboveBandText().startsWith("above the band: 40 kHz "))
      << spec->AboveBandText().toStdString();
  EXPECT_TRUE(spec->AboveBandText().endsWith(", drawn at 10 kHz"))
      << spec->AboveBandText().toStdString();
  spec->FoldedNotice1->trigger();
  EXPECT_EQ(spec->AboveBandText(), "");
  SetDbView(true);
  EXPECT_TRUE(spec->AboveBandText().startsWith("above the band: 40 kHz "))
      << spec->AboveBandText().toStdString();
  // The tone's own level, 100 of 127.5 counts.
  EXPECT_NEAR(spec->AboveBandText().section(' ', 5, 5).toDouble(), Db(100 / 127.5), 0.2);

  const numpy::Arrays n = NumpySpectra(spec->Record.Samples1);
  const std::vector<double>& m = n.at("rec.hann");
  double inside = 0;
  for (int k = 0; k < PlotBins; ++k) inside = std::max(inside, m[k]);
  ASSERT_LT(Db(inside), -50);
  const int highest = DbRow(Db(inside), 10, PlotHeight);
  for (int y = 0; y < highest - 1; ++y) {
    for (int x = 0; x < PlotWidth; ++x) {
      ASSERT_NE(spec->Plot1.Image1.Pixel(x, y), Channel1Color) << x << "," << y;
    }
  }
}

// "Export spectrum..." writes the picture and the levels shown.
TEST_F(WindowAnalysisTest, ExportWritesWhatIsShown) {
  StartSimulator({"--ch1", "sine:1000:100", "--ch2", "square:3000:50"});
  Recreate();
  spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  SetDbView(true);
  ChooseWindow(WindowKind::BlackmanHarris);
  Start();
  const QString path = config.filePath("out/spectrum");
  QDir().mkpath(config.filePath("out"));
  dialogs.fileAnswers = {path};
  spec->Analysis1->ExportSpectrum1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty());
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_TRUE(dialogs.fileDialogs[0].save);
  EXPECT_EQ(spec->StatusText(), path + ".csv");

  const QImage png(path + ".png");
  EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == spec->PlotImage());

  std::ifstream in(QFile::encodeName(path + ".csv").toStdString());
  std::string line;
  std::vector<std::string> comments;
  while (std::getline(in, line) && line.starts_with("#")) comments.push_back(line);
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments[0].rfind("# window: blackman-harris", 0), 0u);
  EXPECT_EQ(line, "bin,frequency_hz,ch1_magnitude,ch1_dbfs,ch2_magnitude,ch2_dbfs");
  const numpy::Arrays n1 = NumpySpectra(spec->Record.Samples1);
  const numpy::Arrays n2 = NumpySpectra(spec->Record.Samples2);
  const std::vector<double>& m1 = n1.at("rec.blackman-harris");
  const std::vector<double>& m2 = n2.at("rec.blackman-harris");
  int rows = 0;
  for (; std::getline(in, line); ++rows) {
    std::stringstream fields(line);
    std::string f[6];
    for (std::string& v : f) std::getline(fields, v, ',');
    SCOPED_TRACE(line);
    ASSERT_EQ(std::stoi(f[0]), rows);
    EXPECT_DOUBLE_EQ(std::stod(f[1]), rows * Bin);
    EXPECT_NEAR(std::stod(f[2]), m1[rows], 1e-9);
    EXPECT_NEAR(std::stod(f[4]), m2[rows], 1e-9);
    if (m1[rows] > 1e-6) {
      EXPECT_NEAR(std::stod(f[3]), Db(m1[rows]), 1e-6);
    }
    if (m2[rows] > 1e-6) {
      EXPECT_NEAR(std::stod(f[5]), Db(m2[rows]), 1e-6);
    }
  }
  EXPECT_EQ(rows, PlotBins);

  // Both files or neither: where the picture cannot be written, the table
  // stays as it was, though it would now be another.
  const auto csvText = [&] {
    QFile file(path + ".csv");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray csvBefore = csvText();
  ChooseWindow(WindowKind::Hann);
  ASSERT_TRUE(QFile::remove(path + ".png"));
  ASSERT_TRUE(QDir().mkpath(path + ".png"));
  dialogs.fileAnswers = {path};
  spec->Analysis1->ExportSpectrum1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(path + ".png")) << dialogs.boxes[0].text.toStdString();
  EXPECT_EQ(csvText(), csvBefore);
  EXPECT_EQ(QDir(config.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"spectrum.csv", "spectrum.png"}))
      << "no temporary file is left";
}

}  // namespace
}  // namespace kalvaro
