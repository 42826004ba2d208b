// The measurement cycle behind "Start", the redraw at a new track bar
// position and the markers, against the simulated oscilloscope. Each picture
// is compared with one drawn directly by the analysis and display code from
// the samples the simulator sends, in the order the cycle prescribes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "cycle_wait.h"
#include "display/markers.h"
#include "reference_plot.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

const QString NoAnswer = "Oszilloskop reagiert nicht";
const QString WrongMode = "Scope bitte im Digitalmode betreiben";

int CountColour(const TSpec& spec, TColor colour) {
  int n = 0;
  for (int y = 0; y < PlotHeight; ++y) {
    for (int x = 0; x < PlotWidth; ++x) n += spec.Plot1.Image1.Pixel(x, y) == colour;
  }
  return n;
}

class WindowCycleTest : public WindowFixture {
 protected:
  void ChooseMode(ChannelMode mode) {
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(mode)]->click();
  }
  void PressStart() {
    dialogs.whileBoxOpen = [this](const RecordingDialogs::Box&) {
      EXPECT_FALSE(spec->FFTButton->isEnabled()) << "Start must stay disabled during the cycle";
    };
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    EXPECT_TRUE(spec->FFTButton->isEnabled());
  }
};

TEST_F(WindowCycleTest, StartDrawsTheChannelsOfEachMode) {
  struct Case {
    ChannelMode mode;
    bool green, red;
  };
  const Case cases[] = {{ChannelMode::Ch1, true, false},
                        {ChannelMode::Ch2, false, true},
                        {ChannelMode::Both, true, true},
                        {ChannelMode::Difference, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Recreate();
    ChooseMode(c.mode);
    PressStart();
    EXPECT_TRUE(dialogs.boxes.empty());

    Reference ref(SimArgs());
    ref.Grid();
    switch (c.mode) {
      case ChannelMode::Ch1:
        ref.Analyse(1);
        ref.Draw(1);
        break;
      case ChannelMode::Ch2:
        ref.Analyse(2);
        ref.Draw(2);
        break;
      case ChannelMode::Both:
        ref.Analyse(1);
        ref.Analyse(2);
        ref.Draw(1);
        ref.Draw(2);
        break;
      case ChannelMode::Difference:
        ref.Analyse(1);
        ref.Analyse(2);
        ref.Difference();
        ref.Draw(1);
        break;
    }
    EXPECT_TRUE(spec->PlotImage() == ref.Image());
    EXPECT_EQ(spec->TrackBar1->value(), ref.bar.Position());
    EXPECT_EQ(CountColour(*spec, Channel1Color) > 0, c.green);
    EXPECT_EQ(CountColour(*spec, Channel2Color) > 0, c.red);
  }
}

TEST_F(WindowCycleTest, AnalogueModeDrawsTheGridAlone) {
  StartSimulator({"--analog", "--timebase", "9"});
  Recreate();
  ChooseMode(ChannelMode::Both);
  PressStart();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, WrongMode);
  EXPECT_EQ(dialogs.boxes[0].caption, "Falscher Scope-Mode");
  Reference ref({"--timebase", "9"});
  ref.Grid();
  EXPECT_TRUE(spec->PlotImage() == ref.Image());
  EXPECT_EQ(spec->Pipeline.Linear(AnalysedChannel::Ch1), ComplexBuffer{});
}

// Before any status record has come, a failed exchange says what went wrong
// and nothing else: there is no mode to complain about and no timebase to draw
// a grid for, so the plot stays as it was (empty, or a loaded waveform).
TEST_F(WindowCycleTest, FailedExchangeBeforeAnyStatusShowsItsMessageAlone) {
  const QString incomplete = QString::fromUtf8("Unvollständige Antwort vom Oszilloskop");
  struct Case {
    const char* fault;
    QString message;
    bool loadFirst;
  };
  const Case cases[] = {
      {"silent", NoAnswer, false}, {"nostatus", incomplete, false}, {"silent", NoAnswer, true}};
  QTemporaryDir files;
  const QString file = files.filePath("loaded.hmg");
  ASSERT_EQ(RunScopeSim({"--timebase", "17", "--write-file", file.toStdString()}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.loadFirst ? " after a load" : ""));
    StartSimulator({"--fault", c.fault});
    Recreate();
    if (c.loadFirst) {
      dialogs.fileAnswers = {file};
      spec->Load1->trigger();
      ASSERT_TRUE(dialogs.boxes.empty());
    }
    const QImage before = spec->PlotImage();
    const SampleBlock samples = spec->Record.Samples1;
    PressStart();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, c.message);
    EXPECT_EQ(dialogs.boxes[0].caption, "Kommunikationsfehler");
    EXPECT_EQ(spec->PlotImage().isNull(), !c.loadFirst);
    EXPECT_TRUE(spec->PlotImage() == before);
    EXPECT_EQ(spec->Record.Samples1, samples);
  }
}

TEST_F(WindowCycleTest, NoAnswerAfterAGoodMeasurementDrawsTheOldSamplesAgain) {
  PressStart();
  const QImage good = spec->PlotImage();
  EXPECT_GT(CountColour(*spec, Channel1Color), 0);

  // "Port" switches the open port over to an oscilloscope that stays silent.
  ScopeSimProcess silent({"--fault", "silent"});
  ASSERT_TRUE(silent.ok()) << silent.error();
  dialogs.portAnswer = [&](PortSettings& settings) {
    settings.Port = silent.device();
    return true;
  };
  spec->Port1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty());
  PressStart();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, NoAnswer);
  EXPECT_TRUE(spec->PlotImage() == good);

  // The device disappears: the port's error ends the cycle before anything
  // is drawn, and Start is enabled again.
  dialogs.boxes.clear();
  silent.stop();
  PressStart();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(spec->PlotImage() == good);
}

// A failed exchange after a Load analyses nothing: the samples held pair the
// file's channel 1 with an older measurement's channel 2, and the picture, the
// panel, the averages, the history and the status bar stay those of the file.
TEST_F(WindowCycleTest, FailedStartAfterLoadLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> fault;  // empty: the device disappears (no port)
    QString message;                 // empty: the error box of the serial port
  };
  const Case cases[] = {{"silent", {"--fault", "silent"}, NoAnswer},
                        {"hang-up", {"--fault", "hangup:40"}, {}},
                        {"no port", {}, {}}};
  QTemporaryDir files;
  const QString file = files.filePath("sine3k.hmg");
  ASSERT_EQ(RunScopeSim({"--ch1", "sine:3000:60", "--timebase", "13", "--write-file",
                         file.toStdString()}),
            0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSimulator({"--ch2", "square:1000:40"});
    Recreate();
    spec->Analysis1->Measurements1->trigger();
    ChooseMode(ChannelMode::Both);
    PressStart();
    ASSERT_TRUE(dialogs.boxes.empty());
    dialogs.fileAnswers = {file};
    spec->Load1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty());

    const QImage plot = spec->PlotImage();
    const QString panel = spec->MeasurementsText();
    const QString status = spec->StatusText();
    const QString average = spec->AverageText();
    const QString readout = spec->ReadoutText();
    ASSERT_EQ(status, file);
    ASSERT_FALSE(panel.contains("Channel 2")) << "the file holds channel 1 alone";
    const int history1 = spec->Pipeline.Channel(AnalysedChannel::Ch1).History().Of(FigureId::Snr).Count;
    const int records2 = spec->Pipeline.Channel(AnalysedChannel::Ch2).Records();

    ScopeSimProcess other(c.fault.empty() ? std::vector<std::string>{} : c.fault);
    ASSERT_TRUE(other.ok()) << other.error();
    dialogs.portAnswer = [&](PortSettings& settings) {
      settings.Port = other.device();
      return true;
    };
    spec->Port1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty());
    if (c.fault.empty()) other.stop();
    QTest::keyClick(spec.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(dialogs.boxes[0].error) << dialogs.boxes[0].text.toStdString();
    } else {
      EXPECT_EQ(dialogs.boxes[0].text, c.message);
    }
    EXPECT_TRUE(spec->PlotImage() == plot);
    EXPECT_EQ(spec->MeasurementsText(), panel);
    EXPECT_EQ(spec->StatusText(), status);
    EXPECT_EQ(spec->AverageText(), average);
    EXPECT_EQ(spec->ReadoutText(), readout);
    EXPECT_EQ(spec->Pipeline.Channel(AnalysedChannel::Ch1).History().Of(FigureId::Snr).Count,
              history1);
    EXPECT_EQ(spec->Pipeline.Channel(AnalysedChannel::Ch2).Records(), records2);
    EXPECT_TRUE(spec->FFTButton->isEnabled());
  }
}

// What the screen shows where the plot is: the window's background until
// something is drawn, then the plot's picture pixel for pixel, after every cycle.
TEST_F(WindowCycleTest, ScreenShowsThePlotOnceDrawn) {
  const auto onScreen = [this] {
    QApplication::processEvents();
    const QPoint at = spec->Image1->mapTo(spec.get(), QPoint(0, 0));
    return spec->screen()
        ->grabWindow(spec->winId(), at.x(), at.y(), PlotWidth, PlotHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const QImage empty = onScreen();
  ASSERT_EQ(empty.size(), QSize(PlotWidth, PlotHeight));
  const QRgb background = spec->palette().color(QPalette::Window).rgb();
  int other = 0;
  for (int y = 0; y < PlotHeight; ++y) {
    for (int x = 0; x < PlotWidth; ++x) other += empty.pixel(x, y) != background;
  }
  EXPECT_EQ(other, 0) << "the empty plot must show the window's background";

  ChooseMode(ChannelMode::Both);
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    PressStart();
    EXPECT_TRUE(onScreen() == spec->PlotImage().convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(WindowCycleTest, TrackBarRedrawsTheStoredSpectraForTheModeChosenNow) {
  ChooseMode(ChannelMode::Both);
  PressStart();
  const int regulated = spec->TrackBar1->value();

  // With AAR on, a move of the track bar redraws nothing.
  const QImage measured = spec->PlotImage();
  spec->TrackBar1->setValue(regulated == 1 ? 2 : 1);
  EXPECT_TRUE(spec->PlotImage() == measured);

  spec->AvrCheckBox->click();
  ChooseMode(ChannelMode::Ch2);
  QTest::keyClick(spec->TrackBar1, Qt::Key_Down);  // one step down: a smaller factor
  const int position = spec->TrackBar1->value();

  Reference ref(SimArgs());
  ref.Analyse(1);
  ref.Analyse(2);
  ref.bar.SetPosition(position);
  ref.Grid();
  ref.Draw(2, false);
  EXPECT_TRUE(spec->PlotImage() == ref.Image());
  EXPECT_EQ(CountColour(*spec, Channel1Color), 0);
  EXPECT_EQ(spec->TrackBar1->value(), position);
}

TEST_F(WindowCycleTest, ChannelNeverMeasuredIsDrawnFlat) {
  PressStart();  // channel 1 only
  spec->AvrCheckBox->click();
  ChooseMode(ChannelMode::Ch2);
  spec->TrackBar1->setValue(5);
  // The last segment ends at x = 510, which it leaves unpainted.
  for (int x = 0; x < 510; ++x) EXPECT_EQ(spec->Plot1.Image1.Pixel(x, 298), Channel2Color) << x;
}

TEST_F(WindowCycleTest, MouseButtonsPlaceTheirMarkers) {
  PressStart();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(100, 150));
  QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(300, 20));
  const QImage marked = spec->PlotImage();
  QTest::mouseClick(spec->Image1, Qt::MiddleButton, {}, QPoint(200, 150));
  EXPECT_TRUE(spec->PlotImage() == marked);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 100);
  EXPECT_EQ(spec->Plot1.Markers.MarkerRightX, 300);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(100, 299), LeftMarkerColor);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(300, 31), RightMarkerColor);

  // The window hands the presses on unchanged: the same presses on a copy of
  // the picture give the same result.
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(120, 5));
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, 120);
  EXPECT_NE(spec->Plot1.Image1.Pixel(100, 299), LeftMarkerColor);
}

TEST_F(WindowCycleTest, DifferenceOfIdenticalChannelsIsZero) {
  StartSimulator({"--ch1", "twotone:700:2100:60", "--ch2", "twotone:700:2100:60"});
  Recreate();
  ChooseMode(ChannelMode::Difference);
  PressStart();
  EXPECT_TRUE(dialogs.boxes.empty());
  ASSERT_NE(spec->Pipeline.Linear(AnalysedChannel::Ch2)[20].re, 0.0);
  for (int i = 0; i < 512; ++i) EXPECT_EQ(spec->Pipeline.Linear(AnalysedChannel::Difference)[i].re, 0.0) << i;
  EXPECT_EQ(spec->Pipeline.Linear(AnalysedChannel::Difference)[20].im, spec->Pipeline.Linear(AnalysedChannel::Ch2)[20].im);
  EXPECT_EQ(spec->Pipeline.Linear(AnalysedChannel::Ch1), spec->Pipeline.Linear(AnalysedChannel::Ch2)) << "channel 1 keeps its own spectrum";
}

// After a "CH1 - 2" measurement a track bar redraw shows channel 1's own
// spectrum in "CH 1" and "CH1 u 2", and the difference only in "CH1 - 2".
TEST_F(WindowCycleTest, TrackBarRedrawKeepsTheDifferenceApartFromChannel1) {
  ChooseMode(ChannelMode::Difference);
  PressStart();
  ASSERT_TRUE(dialogs.boxes.empty());
  spec->AvrCheckBox->click();
  for (const ChannelMode mode : {ChannelMode::Ch1, ChannelMode::Both, ChannelMode::Difference}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ChooseMode(mode);
    const int position = spec->TrackBar1->value() == 3 ? 4 : 3;
    spec->TrackBar1->setValue(position);

    Reference ref(SimArgs());
    ref.Analyse(1);
    ref.Analyse(2);
    if (mode == ChannelMode::Difference) ref.Difference();
    ref.bar.SetPosition(position);
    ref.Grid();
    ref.Draw(1, false);
    if (mode == ChannelMode::Both) ref.Draw(2, false);
    EXPECT_TRUE(spec->PlotImage() == ref.Image());
  }
}

TEST_F(WindowCycleTest, PortThatCannotBeOpenedIsReportedAtStartAndAtEachStart) {
  WriteSettings(config.filePath("no-such-port"));
  Recreate();
  ASSERT_EQ(startupBoxes.size(), 1u);
  EXPECT_TRUE(startupBoxes[0].error);
  EXPECT_TRUE(startupBoxes[0].text.startsWith("Unable to open com port"));
  EXPECT_TRUE(spec->isVisible());

  PressStart();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(spec->PlotImage().isNull()) << "the cycle ends where the error occurs";
}

TEST_F(WindowCycleTest, FirstRunShowsThePortSetupBeforeTheWindowAndStoresIt) {
  QFile::remove(config.filePath("kalvaro/morvane.ini"));
  const std::string device = sim->device();
  dialogs.portAnswer = [&](PortSettings& settings) {
    EXPECT_EQ(settings.BaudRate, TBaudRate::br115200);
    EXPECT_FALSE(spec) << "the window must not exist yet";
    settings.Port = device;
    return true;
  };
  Recreate();
  EXPECT_EQ(dialogs.portSetups, 1);
  EXPECT_TRUE(startupBoxes.empty());
  QFile ini(config.filePath("kalvaro/morvane.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains(("Port=" + device).c_str()));
  PressStart();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_GT(CountColour(*spec, Channel1Color), 0);

  Recreate();
  EXPECT_EQ(dialogs.portSetups, 1) << "the next start shows no dialog";
}

}  // namespace
}  // namespace kalvaro
