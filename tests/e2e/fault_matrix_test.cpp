// The fault matrix: every way the oscilloscope, the line or the port can fail,
// met through the main window's "Start" in the mode "CH1 u 2" over the real
// serial port and the simulated oscilloscope. For each: the boxes the user
// sees, "Start" disabled while they are open and enabled again afterwards,
// the measurement data either complete new values or untouched (never a mix),
// and the next "Start" against a healthy oscilloscope works without a restart
// of the program, also after the device has gone and come back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/sa.h"
#include "as_nobody.h"
#include "cycle_wait.h"
#include "marked_data.h"
#include "recording_dialogs.h"
#include "scope_sim_process.h"
#include "sim_options.h"
#include "sim_status.h"

namespace kalvaro {
namespace {

using Box = RecordingDialogs::Box;

// A box as the user must see it; "<device>" in the text stands for the
// device the settings name.
struct Shown {
  QString text;
  QString caption;
  bool error = false;
};

const Shown NoAnswer{"Oszilloskop reagiert nicht", "Kommunikationsfehler"};
const Shown Incomplete{QString::fromUtf8("Unvollständige Antwort vom Oszilloskop"),
                       "Kommunikationsfehler"};
const Shown DeviceAbsent{
    "Unable to open com port (win error code: 2): <device>: No such file or directory", {}, true};
const Shown AccessRefused{
    "Unable to open com port (win error code: 13): <device>: Permission denied", {}, true};
// A line that hangs up mid-read is an I/O error, whatever errno was left before.
const Shown ReadFailed{
    "ReadFile function failed (win error code: 5): <device>: Input/output error", {}, true};
// The first operation on a line whose device has gone, the purge, fails with EIO.
const Shown PurgeFailed{
    "PurgeComm function failed (win error code: 5): <device>: Input/output error", {}, true};

std::string Describe(const QString& text, const QString& caption, bool error) {
  return std::string(error ? "error box \"" : "box \"") + text.toStdString() + "\"" +
         (caption.isEmpty() ? "" : " / \"" + caption.toStdString() + "\"");
}

::testing::AssertionResult BoxesAre(const std::vector<Box>& boxes, std::vector<Shown> expected,
                                    const std::string& device) {
  for (Shown& e : expected) e.text.replace("<device>", QString::fromStdString(device));
  bool same = boxes.size() == expected.size();
  for (std::size_t i = 0; same && i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const Shown& e = expected[i];
    same = b.text == e.text && b.caption == e.caption && b.error == e.error;
  }
  if (same) return ::testing::AssertionSuccess();
  auto result = ::testing::AssertionFailure() << "shown:";
  for (const Box& b : boxes) result << "\n  " << Describe(b.text, b.caption, b.error);
  result << "\nexpected:";
  for (const Shown& e : expected) {
    result << "\n  " << Describe(e.text, e.caption, e.error);
  }
  return result;
}

enum class Device {
  Simulator,     // a simulator with the row's fault, for one exchange
  Vanishes,      // a healthy simulator, gone between two measurements
  Absent,        // nothing at the port's path from the start
  NotPermitted,  // the device is there, but this user may not open it
};
enum class Data { Untouched, Healthy, Garbage };

struct Row {
  const char* name;
  Device device;
  std::vector<std::string> fault;  // the simulator's fault options
  std::vector<Shown> atStartup;    // boxes while the window is created
  std::vector<Shown> atStart;      // boxes of the "Start" that meets the fault
  Data data;                       // the measurement data after it
  bool gone = false;               // the device is gone after the fault
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

const Row Rows[] = {
    {"SilentOscilloscope",
     Device::Simulator,
     {"--fault", "silent"},
     {},
     {NoAnswer},
     Data::Untouched},
    {"WakeUpWithoutLf", Device::Simulator, {"--fault", "nolf"}, {}, {NoAnswer}, Data::Untouched},
    // Accepted as an answer, but the oscilloscope stays silent after it.
    {"TwoByteWakeUp", Device::Simulator, {"--fault", "wake2"}, {}, {Incomplete}, Data::Untouched},
    // The surplus is purged before the next command.
    {"LongWakeUp", Device::Simulator, {"--fault", "wakelong"}, {}, {}, Data::Healthy},
    {"WaveformCutAfter1000Samples",
     Device::Simulator,
     {"--fault", "cut:1000"},
     {},
     {Incomplete},
     Data::Untouched},
    {"WaveformWithoutSamples",
     Device::Simulator,
     {"--fault", "cut:0"},
     {},
     {Incomplete},
     Data::Untouched},
    {"StatusMissing",
     Device::Simulator,
     {"--fault", "nostatus"},
     {},
     {Incomplete},
     Data::Untouched},
    // Nothing on the line tells garbage from samples: it is a complete answer.
    {"GarbageInsteadOfSamples", Device::Simulator, {"--fault", "garbage"}, {}, {}, Data::Garbage},
    // 3 + 11 + 1000: the line goes dead within channel 1's samples.
    {"HangUpInChannel1",
     Device::Simulator,
     {"--fault", "hangup:1014"},
     {},
     {ReadFailed},
     Data::Untouched,
     true},
    // 3 + 2 * 2059 + 4 + 6: within the status record, all waveforms received.
    {"HangUpInTheStatus",
     Device::Simulator,
     {"--fault", "hangup:4131"},
     {},
     {ReadFailed},
     Data::Untouched,
     true},
    {"DeviceVanishesBetweenMeasurements",
     Device::Vanishes,
     {},
     {},
     {PurgeFailed},
     Data::Untouched,
     true},
    {"PortAbsent", Device::Absent, {}, {DeviceAbsent}, {DeviceAbsent}, Data::Untouched, true},
    {"PortNotPermitted",
     Device::NotPermitted,
     {},
     {AccessRefused},
     {AccessRefused},
     Data::Untouched},
};

class FaultMatrixTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The settings name a fixed path; each simulator links its pty there, as
    // a USB adapter's device appears under the same name when plugged in again.
    link = config.filePath("ttyScope").toStdString();
    QDir().mkpath(config.filePath("kalvaro"));
    QFile ini(config.filePath("kalvaro/morvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[ComPort1]\nPort=" + link +
               "\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=None\n")
                  .c_str());
  }
  void TearDown() override { spec.reset(); }

  void StartSimulator(std::vector<std::string> args) {
    args.insert(args.end(), {"--link", link});
    sim = std::make_unique<ScopeSimProcess>(args);
    ASSERT_TRUE(sim->ok()) << sim->error();
  }

  void CreateWindow() {
    spec = std::make_unique<TSpec>(dialogs);
    startupBoxes = dialogs.boxes;
    dialogs.boxes.clear();
    spec->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spec.get()));
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->click();
  }

  // Marked data (see marked_data.h): a fault leaves them, and nothing of them
  // is analysed again.
  void MarkData() { kalvaro::MarkData(*spec); }
  bool DataUntouched() const { return kalvaro::DataUntouched(*spec); }
  // The samples and status the simulator sends; the last two entries of each
  // block are never written.
  bool DataFrom(const sim::SampleRecord& ch1, const sim::SampleRecord& ch2) const {
    return std::equal(ch1.begin(), ch1.end(), spec->Record.Samples1.begin()) &&
           std::equal(ch2.begin(), ch2.end(), spec->Record.Samples2.begin()) &&
           spec->Record.Samples1[2048] == 0xA1 && spec->Record.Samples2[2049] == 0xA2 &&
           spec->Record.TimebaseCode == TimebaseCode(sim::MakeStatus(sim::SimOptions{}.timebase, true));
  }
  bool DataHealthy() const {
    const sim::SimOptions healthy;
    return DataFrom(sim::ChannelSamples(healthy, 1), sim::ChannelSamples(healthy, 2));
  }
  // The simulator's garbage: its SplitMix64 generator seeded as the
  // simulator seeds it, channel 1's bytes first.
  bool DataGarbage() const {
    sim::SimRandom random(sim::SimOptions{}.seed ^ 0x5DEECE66Dull);
    sim::SampleRecord ch1, ch2;
    for (auto* record : {&ch1, &ch2}) {
      for (auto& s : *record) s = static_cast<std::uint8_t>(random.Next() >> 56);
    }
    return DataFrom(ch1, ch2);
  }

  void PressStart() {
    dialogs.boxes.clear();
    dialogs.whileBoxOpen = [this](const Box&) {
      EXPECT_FALSE(spec->FFTButton->isEnabled()) << "Start must stay disabled during the cycle";
    };
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    EXPECT_TRUE(spec->FFTButton->isEnabled()) << "Start must be enabled after the cycle";
  }

  QTemporaryDir config;
  std::string link;
  std::unique_ptr<ScopeSimProcess> sim;
  RecordingDialogs dialogs;
  std::vector<Box> startupBoxes;
  std::unique_ptr<TSpec> spec;
};

TEST_P(FaultMatrixTest, FaultIsReportedDataStayWholeAndTheNextStartWorks) {
  const Row& row = GetParam();
  std::unique_ptr<test::ProcessAsNobody> user;
  switch (row.device) {
    case Device::Simulator: {
      std::vector<std::string> args = row.fault;
      args.insert(args.end(), {"--fault-count", "1"});
      StartSimulator(args);
      break;
    }
    case Device::Vanishes:
      StartSimulator({});
      break;
    case Device::Absent:
      break;
    case Device::NotPermitted:
      // Set up as root: a device no one may open, settings the user may
      // read. The window then opens the port as that user.
      StartSimulator({});
      ASSERT_EQ(::chmod(sim->device().c_str(), 0), 0);
      ASSERT_EQ(::chmod(qPrintable(config.path()), 0755), 0);
      user = std::make_unique<test::ProcessAsNobody>();
      if (!user->held()) KALVARO_CANNOT_SET_UP("the tests could not become nobody");
      break;
  }
  CreateWindow();
  EXPECT_TRUE(BoxesAre(startupBoxes, row.atStartup, link));

  if (row.device == Device::Vanishes) {
    MarkData();
    PressStart();
    ASSERT_TRUE(dialogs.boxes.empty());
    ASSERT_TRUE(DataHealthy());
    sim->stop();  // its link goes with it
  }
  MarkData();
  PressStart();
  EXPECT_TRUE(BoxesAre(dialogs.boxes, row.atStart, link));
  switch (row.data) {
    case Data::Untouched:
      EXPECT_TRUE(DataUntouched());
      break;
    case Data::Healthy:
      EXPECT_TRUE(DataHealthy());
      break;
    case Data::Garbage:
      EXPECT_TRUE(DataGarbage());
      break;
  }

  // The device comes back, or a healthy one takes its place.
  if (row.device == Device::NotPermitted) {
    user.reset();
    ASSERT_EQ(::chmod(sim->device().c_str(), 0620), 0);
  } else if (row.gone) {
    if (sim) {
      ASSERT_TRUE(sim->waitForExit(std::chrono::seconds(5)));
    }
    // While nothing is there, each "Start" says so.
    MarkData();
    PressStart();
    EXPECT_TRUE(BoxesAre(dialogs.boxes, {DeviceAbsent}, link));
    EXPECT_TRUE(DataUntouched());
    StartSimulator({});
  }
  MarkData();
  PressStart();
  EXPECT_TRUE(BoxesAre(dialogs.boxes, {}, link));
  EXPECT_TRUE(DataHealthy());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvaro
