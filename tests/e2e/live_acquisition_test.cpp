// The window while the oscilloscope talks: the exchange runs off the window's
// thread, its progress shows in the status bar and clears afterwards, Escape
// and "Cancel" end it in any request without touching the data, closing the
// window ends it with the port released, "Run" measures back to back until
// stopped or a fault, and slow lines finish. All through the window against
// the simulated oscilloscope, whose log holds every byte it received; the
// progress against a scripted one that holds its answers until told.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/sa.h"
#include "cycle_wait.h"
#include "marked_data.h"
#include "reference_plot.h"
#include "scope/acquisition_worker.h"
#include "scope/protocol.h"
#include "sim_options.h"
#include "scripted_port.h"
#include "sim_status.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

QByteArray Bytes(std::span<const std::uint8_t> command) {
  return QByteArray(reinterpret_cast<const char*>(command.data()), std::ssize(command));
}

const QByteArray Wake = Bytes(WakeUpCommand);
const QByteArray Wave1 = Bytes(WaveformCommand1);
const QByteArray Wave2 = Bytes(WaveformCommand2);
const QByteArray Query = Bytes(StatusCommand);
const QByteArray Release = Bytes(ClosingCommand);

// What a cancelled "CH1 u 2" exchange sends, by the request it is cancelled
// in: the requests up to that one, then the release.
const QByteArray CancelledLines[] = {Wake + Release, Wake + Wave1 + Release,
                                     Wake + Wave1 + Wave2 + Release,
                                     Wake + Wave1 + Wave2 + Query + Release};

// A line on which the exchange ran at its own pace: the cancel that came in
// the request of `expected` may land in a later one, never in an earlier one.
bool CancelledInOrAfter(const QByteArray& line, const QByteArray& expected) {
  const auto* from = std::find(std::begin(CancelledLines), std::end(CancelledLines), expected);
  return std::find(from, std::end(CancelledLines), line) != std::end(CancelledLines);
}

// Descriptors of this process open on `device`.
int OpenDescriptors(const std::string& device) {
  int n = 0;
  const QDir fds("/proc/self/fd");
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[256];
    const ssize_t size =
        ::readlink(fds.filePath(fd).toLocal8Bit().constData(), target, sizeof target);
    n += size > 0 && std::string(target, static_cast<std::size_t>(size)) == device;
  }
  return n;
}

class LiveAcquisitionTest : public WindowFixture {
 protected:
  // A simulator with these options that logs what it receives, and a new
  // window on it at `baud`, in the mode "CH1 u 2".
  void Open(std::vector<std::string> args, int baud = 115200, ChannelMode mode = ChannelMode::Both) {
    log = config.filePath("line.log");
    QFile::remove(log);
    args.insert(args.end(), {"--log", log.toStdString()});
    simArgs = args;
    StartSimulator(args);
    WriteSettings(QString::fromStdString(sim->device()), baud);
    Recreate();
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(mode)]->click();
  }

  bool StatusShows(const QStringList& parts, int timeoutMs = 10000) {
    return QTest::qWaitFor(
        [&] {
          return std::all_of(parts.begin(), parts.end(),
                             [&](const QString& p) { return Acquisition().contains(p); });
        },
        timeoutMs);
  }

  // Everything the simulator has received. Written to its log before it
  // answers, so once the window has an answer the request is there.
  QByteArray Line() const {
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // What the simulator received from a window that has closed the port: a
  // mark written to the line afterwards comes after all of it.
  QByteArray LineOfClosedPort(const std::string& device) const {
    const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << device;
    if (fd < 0) return {};
    const char mark = '#';
    EXPECT_EQ(::write(fd, &mark, 1), 1);
    ::close(fd);
    QByteArray line;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          line = Line();
          return line.endsWith(mark);
        },
        20000));
    line.chop(1);
    return line;
  }

  // A window as at program start on the scripted oscilloscope `scope`, in
  // the mode "CH1 u 2".
  void OpenScripted(std::shared_ptr<test::ScriptedScope> scope) {
    spec.reset();
    dialogs.boxes.clear();
    spec = std::make_unique<TSpec>(dialogs, nullptr, test::ScriptedPort::On(std::move(scope)));
    dialogs.boxes.clear();
    spec->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spec.get()));
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  }

  // Data an earlier measurement left (see marked_data.h).
  void MarkData() { kalvaro::MarkData(*spec); }
  bool DataUntouched() const { return kalvaro::DataUntouched(*spec); }
  bool DataFromTheSimulator() const {
    const auto options = sim::ParseSimArgs(simArgs);
    const auto ch1 = sim::ChannelSamples(*options, 1);
    const auto ch2 = sim::ChannelSamples(*options, 2);
    return std::equal(ch1.begin(), ch1.end(), spec->Record.Samples1.begin()) &&
           std::equal(ch2.begin(), ch2.end(), spec->Record.Samples2.begin()) &&
           spec->Record.TimebaseCode == TimebaseCode(sim::MakeStatus(options->timebase, options->digital));
  }

  void PressStart() { QTest::mouseClick(spec->FFTButton, Qt::LeftButton); }
  std::vector<QWidget*> Locked() const {
    return {spec->FFTButton, spec->RunButton, spec->ModeRadioGroup};
  }

  // The picture of a "CH1 u 2" measurement of the simulator's signals.
  QImage ReferenceBoth() const {
    Reference ref(simArgs);
    ref.Grid();
    ref.Analyse(1);
    ref.Analyse(2);
    ref.Draw(1);
    ref.Draw(2);
    return ref.Image();
  }

  QString log;
  // The status bar's section of the exchange's state and progress.
  QString Acquisition() const { return spec->StatusSectionText(StatusSection::Acquisition); }

  std::vector<std::string> simArgs;
};

// The line waits in channel 1 and then in channel 2, each after part of its
// answer: the window's loop runs meanwhile, the status bar follows the
// requests, and everything clears afterwards.
TEST_F(LiveAcquisitionTest, ProgressShowsWhileTheWindowStaysLiveAndClearsAfterwards) {
  auto scope = std::make_shared<test::ScriptedScope>();
  scope->Hold(ExchangeRequest::Waveform1, 1, 1000);
  scope->Hold(ExchangeRequest::Waveform2, 1, 500);
  OpenScripted(scope);
  PressStart();
  for (const QString shown : {"request 2 of 5, channel 1: 1000 of 2059 bytes",
                              "request 3 of 5, channel 2: 500 of 2059 bytes"}) {
    SCOPED_TRACE(shown.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Acquisition().startsWith(shown); }, 20000))
        << Acquisition().toStdString();
    EXPECT_TRUE(Acquisition().contains(
        QRegularExpression("^" + shown +
                           "(, waiting [0-9]+[.,][0-9] s)? · Esc cancels; Start, Mode, Load, "
                           "Port and the options wait$")))
        << Acquisition().toStdString();
    scope->Release();
  }
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_EQ(spec->StatusText(), "");
  EXPECT_EQ(Acquisition(), "");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(spec->Record.Samples1 == test::ScriptedScope::Samples(1, 1));
  EXPECT_TRUE(spec->Record.Samples2 == test::ScriptedScope::Samples(2, 1));
  EXPECT_EQ(spec->Record.TimebaseCode, TimebaseCode(test::ScriptedScope::Status(1)));
  EXPECT_FALSE(spec->PlotImage().isNull());
}

TEST_F(LiveAcquisitionTest, WhatWouldChangeTheDataOrThePortWaitsWhileTheExchangeRuns) {
  Open({"--fault", "silent", "--fault-count", "1"});
  PressStart();
  ASSERT_TRUE(StatusShows({"request 1 of 5, wake-up: 0 of 3 bytes, waiting", "wait"}));
  for (QWidget* w : Locked()) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  for (QAction* a :
       {spec->Load1, spec->Port1, spec->InputAVR1, spec->removeDC1, spec->Highpassfilter1}) {
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  // What only reads the data, and the way out, answer as before.
  for (QAction* a : {spec->Save1, spec->Print1, spec->End1, spec->Printer1}) {
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_TRUE(spec->CancelButton->isEnabled());
  spec->AvrCheckBox->click();
  EXPECT_TRUE(spec->TrackBar1->isEnabled());

  // The status bar keeps counting the silence.
  const QString before = Acquisition();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Acquisition() != before; }, 10000));

  spec->CancelButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  for (QWidget* w : Locked()) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  for (QAction* a :
       {spec->Load1, spec->Port1, spec->InputAVR1, spec->removeDC1, spec->Highpassfilter1}) {
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_FALSE(spec->CancelButton->isEnabled());
  EXPECT_EQ(spec->StatusText(), "");
  EXPECT_EQ(Acquisition(), "");
}

// The simulator falls silent after a given number of answer bytes, inside the
// request the row names, and the cancel comes while the window says it waits;
// or it goes on sending at its pace, and the next exchange must not take the
// rest of the cancelled answer for its own.
TEST_F(LiveAcquisitionTest, CancelInAnyRequestKeepsTheDataReleasesTheScopeAndTheNextStartWorks) {
  struct Case {
    const char* request;
    long stallAfter;  // answer bytes of the exchange; 0: none, at 38400 baud
    QByteArray line;  // what the oscilloscope receives, up to its release
    bool escape;      // Escape, or the "Cancel" button
  };
  // Answers: wake-up 3, each waveform 11 + 2048, status 4 + 13, release 3.
  const Case cases[] = {
      {"wake-up", 1, Wake + Release, true},
      {"channel 1", 3 + 1000, Wake + Wave1 + Release, false},
      {"channel 1", 0, Wake + Wave1 + Release, true},
      {"channel 2", 3 + 2059 + 900, Wake + Wave1 + Wave2 + Release, true},
      {"status", 3 + 2 * 2059 + 4, Wake + Wave1 + Wave2 + Query + Release, false},
      // Everything is in; the cancel still wins over the data.
      {"release", 3 + 2 * 2059 + 17 + 1, Wake + Wave1 + Wave2 + Query + Release, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + (c.stallAfter == 0 ? ", paced" : ""));
    if (c.stallAfter == 0) {
      Open({"--pace", "38400:11"}, 38400);
    } else {
      Open({"--fault", "stall:" + std::to_string(c.stallAfter), "--fault-count", "1"});
    }
    spec->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(spec.get()));
    MarkData();
    PressStart();
    ASSERT_TRUE(StatusShows({QString(c.request) + ":", c.stallAfter == 0 ? "bytes" : "waiting"}));
    if (c.escape) {
      QTest::keyClick(spec.get(), Qt::Key_Escape);
    } else {
      spec->CancelButton->click();
    }
    ASSERT_TRUE(WaitUntilIdle(*spec));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(DataUntouched());
    EXPECT_TRUE(spec->PlotImage().isNull()) << "nothing is drawn";
    EXPECT_EQ(spec->StatusText(), "");
    EXPECT_EQ(Acquisition(), "");

    PressStart();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(DataFromTheSimulator());
    EXPECT_TRUE(spec->PlotImage() == ReferenceBoth());
    // The next exchange is on the line after everything the cancelled one sent.
    const QByteArray whole = Wake + Wave1 + Wave2 + Query + Release;
    QByteArray line = Line();
    ASSERT_TRUE(line.endsWith(whole)) << line.toHex().toStdString();
    line.chop(whole.size());
    if (c.stallAfter == 0) {
      EXPECT_TRUE(CancelledInOrAfter(line, c.line)) << line.toHex().toStdString();
    } else {
      EXPECT_EQ(line, c.line);
    }
  }
}

TEST_F(LiveAcquisitionTest, ClosingTheWindowDuringAnExchangeEndsItAndReleasesThePort) {
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    int baud;
    QString shown;    // what the status bar shows when the window is closed
    QByteArray line;  // what the oscilloscope receives (a slow line may be further on)
  };
  const Case cases[] = {
      {"silent", {"--fault", "silent"}, 115200, "waiting", Wake + Release},
      {"slow", {"--pace", "9600:11"}, 9600, "channel 1:", Wake + Wave1 + Release},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.sim, c.baud);
    const std::string device = sim->device();
    PressStart();
    ASSERT_TRUE(StatusShows({c.shown}));
    ASSERT_GT(OpenDescriptors(device), 0);
    spec->close();
    EXPECT_FALSE(spec->isVisible());
    // Closing the last window ends the event loop, and the program ends with
    // the window's destruction.
    spec.reset();
    EXPECT_EQ(OpenDescriptors(device), 0) << "the port must be closed";
    const QByteArray line = LineOfClosedPort(device);
    EXPECT_TRUE(CancelledInOrAfter(line, c.line)) << line.toHex().toStdString();
  }
}

TEST_F(LiveAcquisitionTest, RunDrawsEveryMeasurementUntilStopped) {
  Open({});
  const QImage expected = ReferenceBoth();
  int handled = 0;
  int drawnRight = 0;
  QObject::connect(spec.get(), &TSpec::CycleEnded, [&] {
    ++handled;
    drawnRight += spec->PlotImage() == expected && DataFromTheSimulator();
    MarkData();  // the next measurement must bring its own data
  });
  QTest::mouseClick(spec->RunButton, Qt::LeftButton);
  EXPECT_EQ(spec->RunButton->text(), "Stop");
  EXPECT_FALSE(spec->FFTButton->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= 5; }, 20000));
  QTest::mouseClick(spec->RunButton, Qt::LeftButton);
  ASSERT_TRUE(WaitUntilIdle(*spec));

  const long count = spec->RunCount();
  EXPECT_GE(count, 5);
  EXPECT_EQ(drawnRight, count) << "each measurement is drawn as it comes in";
  EXPECT_EQ(handled, count + 1) << "and the stop ends the run";
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(spec->RunButton->text(), "Run");
  EXPECT_TRUE(spec->FFTButton->isEnabled());
  const QString run = spec->StatusSectionText(StatusSection::Run);
  EXPECT_TRUE(run.startsWith(QString("Run ended: %1 measurements, ").arg(count)))
      << run.toStdString();
}

// A long run on a scripted oscilloscope whose every exchange brings other
// data, stopped in the middle of its last exchange: each measurement the
// window draws is whole (both channels and the status of one exchange), they
// come in order, and the newest one before the stop is among them, however
// far the window falls behind.
TEST_F(LiveAcquisitionTest, RunDrawsOnlyWholeMeasurementsAndTheNewestBeforeTheStop) {
  constexpr int Exchanges = 200;
  auto scope = std::make_shared<test::ScriptedScope>();
  scope->Hold(ExchangeRequest::Waveform2, Exchanges, 100);
  OpenScripted(scope);
  long counted = 0;
  int whole = 0;
  int newest = 0;
  bool ordered = true;
  QObject::connect(spec.get(), &TSpec::CycleEnded, [&] {
    if (spec->RunCount() == counted) return;  // the stop
    counted = spec->RunCount();
    // The exchange that sent the record: its channel 1 starts at 31 n (mod
    // 256), and 223 is the inverse of 31 modulo 256.
    const int n = spec->Record.Samples1[0] * 223 % 256;
    whole += spec->Record.Samples1 == test::ScriptedScope::Samples(1, n) &&
             spec->Record.Samples2 == test::ScriptedScope::Samples(2, n);
    ordered = ordered && n > newest;
    newest = n;
  });
  QTest::mouseClick(spec->RunButton, Qt::LeftButton);
  ASSERT_TRUE(scope->WaitHeld(60000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return newest == Exchanges - 1; }, 60000)) << newest;
  QTest::mouseClick(spec->RunButton, Qt::LeftButton);
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_EQ(whole, counted);
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(dialogs.boxes.empty());
  const QString run = spec->StatusSectionText(StatusSection::Run);
  EXPECT_TRUE(run.startsWith(QString("Run ended: %1 measurement").arg(counted)))
      << run.toStdString();
}

TEST_F(LiveAcquisitionTest, RunStopsAtAFaultWithOneMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    bool vanish;      // the device goes away after some measurements
    QString message;  // empty: the standard error box of the serial port
  };
  const Case cases[] = {
      {"silent", {"--fault", "silent"}, false, "Oszilloskop reagiert nicht"},
      {"analogue", {"--analog"}, false, "Scope bitte im Digitalmode betreiben"},
      {"status missing",
       {"--fault", "nostatus"},
       false,
       QString::fromUtf8("Unvollständige Antwort vom Oszilloskop")},
      {"device gone", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.sim);
    dialogs.boxes.clear();
    dialogs.whileBoxOpen = [this](const RecordingDialogs::Box&) {
      EXPECT_FALSE(spec->FFTButton->isEnabled()) << "Start must stay disabled during the box";
    };
    QTest::mouseClick(spec->RunButton, Qt::LeftButton);
    if (c.vanish) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return spec->RunCount() >= 3; }, 20000));
      sim->stop();
    }
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].error, c.message.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(dialogs.boxes[0].text, c.message);
    }
    EXPECT_EQ(spec->RunCount() > 0, c.vanish);
    EXPECT_TRUE(spec->FFTButton->isEnabled());
    EXPECT_EQ(spec->RunButton->text(), "Run");
    dialogs.whileBoxOpen = nullptr;
  }
}

// Under the old rule of 1 ms a byte plus 1000 ms, a waveform read gave up
// after 3048 ms: at 2400 baud its 2048 bytes need 9387 ms.
TEST_F(LiveAcquisitionTest, SlowLinesFinish) {
  for (int baud : {9600, 2400}) {
    SCOPED_TRACE(baud);
    Open({"--pace", std::to_string(baud) + ":11"}, baud, ChannelMode::Ch1);
    MarkData();
    PressStart();
    ASSERT_TRUE(WaitUntilIdle(*spec, 60000));
    EXPECT_TRUE(dialogs.boxes.empty());
    const auto ch1 = sim::ChannelSamples(*sim::ParseSimArgs(simArgs), 1);
    EXPECT_TRUE(std::equal(ch1.begin(), ch1.end(), spec->Record.Samples1.begin()));
    EXPECT_EQ(spec->Record.Samples2[0], 0xA2);
  }
}

}  // namespace
}  // namespace kalvaro
