// kalvaro-capture against the simulated oscilloscope on a pseudo-terminal,
// run as a script would run it: records, files, rows, limits, faults and
// signals, and the figures against kalvaro-export on the files written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "capture_process.h"
#include "display/waterfall.h"
#include "numpy_oracle.h"
#include "dsp/measurement_summary.h"
#include "files/waveform_file.h"
#include "scope_sim_process.h"
#include "sim_options.h"
#include "as_nobody.h"
#include "small_disk.h"
#include "temp_folder_test.h"

namespace kalvaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// The fields of each CSV line after the header, which must be the table's.
std::vector<std::vector<std::string>> TableRows(const std::string& out) {
  const std::vector<std::string> lines = Lines(out);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return {};
  EXPECT_EQ(lines[0] + "\n", MeasureTable(true).CsvHeader());
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(SplitCsvFields(lines[i]));
  return rows;
}

class Capture : public TempFolderTest {
 protected:
  // Starts the simulator and writes the user's settings file naming its port.
  void StartSim(std::vector<std::string> args) {
    simArgs_ = args;
    sim_ = std::make_unique<ScopeSimProcess>(std::move(args));
    ASSERT_TRUE(sim_->ok()) << sim_->error();
    WriteSettings("Port=" + sim_->device() + "\nBaudRate=115200\nFlowControl=None\n");
  }

  void WriteSettings(const std::string& keys) {
    fs::create_directories(dir_ / "config/kalvaro");
    std::ofstream(dir_ / "config/kalvaro/morvane.ini") << "[ComPort1]\n" << keys;
  }

  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args,
                                      bool errOnTerminal = false) {
    return std::make_unique<ChildProcess>(
        KALVARO_CAPTURE_PATH, args, dir_.string(),
        std::vector<std::string>{"XDG_CONFIG_HOME=" + (dir_ / "config").string()}, errOnTerminal);
  }

  ProcessEnd Run(const std::vector<std::string>& args) {
    auto process = Start(args);
    EXPECT_TRUE(process->Started());
    return process->Finish();
  }

  // What the simulator's channel sends with the options it was started with.
  WaveformBytes Expected(int channel) const {
    const sim::SimOptions options = *sim::ParseSimArgs(simArgs_);
    const sim::SampleRecord record = sim::ChannelSamples(options, channel);
    SampleBlock samples{};
    std::copy(record.begin(), record.end(), samples.begin());
    return EncodeWaveform(options.timebase, samples);
  }

  std::unique_ptr<ScopeSimProcess> sim_;
  std::vector<std::string> simArgs_;
};

TEST_F(Capture, RecordsBecomeFilesAndRowsThatExportMeasuresAlike) {
  StartSim({"--ch1", "sine:2000:100,h2=-40,h3=-50", "--ch2", "sine:3000:60", "--timebase", "12"});
  const ProcessEnd end =
      Run({"--mode", "both", "--count", "3", "--out", "records", "--measure", "--window",
           "blackman-harris"});
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 0) << end.Err;
  EXPECT_EQ(end.Err, "");

  // Six whole files, named by sequence number and time, channel 2's apart.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "records")) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 6u);
  // NNNNNN-YYYYMMDD-HHMMSS-mmm.hmg, or ..._ch2.hmg: digits where the shape
  // has '9', the rest as it stands.
  const auto shaped = [](const std::string& name, const std::string& shape) {
    if (name.size() != shape.size()) return false;
    for (std::size_t c = 0; c < shape.size(); ++c) {
      const bool digit = std::isdigit(static_cast<unsigned char>(name[c])) != 0;
      if (shape[c] == '9' ? !digit : name[c] != shape[c]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool second = shaped(names[i], "999999-99999999-999999-999_ch2.hmg");
    ASSERT_TRUE(second || shaped(names[i], "999999-99999999-999999-999.hmg")) << names[i];
    EXPECT_EQ(std::stoi(names[i].substr(0, 6)), static_cast<int>(i / 2) + 1) << names[i];
    const int channel = second ? 2 : 1;
    EXPECT_EQ(channel, static_cast<int>(i % 2) + 1) << names[i];
    const std::string bytes = ReadText(dir_ / "records" / names[i]);
    const WaveformBytes expected = Expected(channel);
    EXPECT_EQ(bytes, std::string(expected.begin(), expected.end())) << names[i];
  }

  // One row per record and channel naming its file, then the summaries.
  const auto rows = TableRows(end.Out);
  const MeasureTable table(true);
  const int file = table.ColumnIndex("file");
  const int channel = table.ColumnIndex("channel");
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_EQ(rows[r][file], "records/" + names[r]);
    EXPECT_EQ(rows[r][channel], r % 2 == 0 ? "ch1" : "ch2");
  }
  EXPECT_EQ(rows[6][file], "summary");
  EXPECT_EQ(rows[6][channel], "ch1");
  EXPECT_EQ(rows[7][channel], "ch2");

  // kalvaro-export on the files: the same figures, cell for cell.
  std::vector<std::string> exportArgs{"--measure", "--window", "blackman-harris", "-j", "1"};
  for (std::size_t r = 0; r < 6; ++r) exportArgs.push_back(rows[r][file]);
  ChildProcess exporter(KALVARO_EXPORT_PATH, exportArgs, dir_.string());
  const ProcessEnd exported = exporter.Finish();
  ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
  const std::vector<std::string> exportLines = Lines(exported.Out);
  ASSERT_EQ(exportLines.size(), 7u);
  const std::vector<std::string> exportColumns = SplitCsvFields(exportLines[0]);
  for (std::size_t r = 0; r < 6; ++r) {
    const std::vector<std::string> theirs = SplitCsvFields(exportLines[r + 1]);
    ASSERT_EQ(theirs.size(), exportColumns.size());
    for (std::size_t c = 0; c < exportColumns.size(); ++c) {
      if (exportColumns[c] == "channel") continue;  // export reads every file as channel 1
      EXPECT_EQ(rows[r][table.ColumnIndex(exportColumns[c])], theirs[c])
          << exportColumns[c] << " of " << rows[r][file];
    }
  }

  // The simulator sends the same record every time: the summary says so and
  // gives the figures without an interval.
  const int thd = table.ColumnIndex("thd_db");
  EXPECT_EQ(rows[6][table.ColumnIndex("warnings")], IdenticalRecordsText);
  EXPECT_EQ(rows[6][thd], rows[0][thd]);
  EXPECT_EQ(rows[6][table.ColumnIndex("thd_db_ci95")], "");
  EXPECT_NEAR(std::stod(rows[0][thd]), -39.6, 0.3);  // -40 and -50 dBc harmonics
}

// The vertical options add the fundamental in volts to the rows, which limits
// may hold: a sine of 0.1 V peak at 50 mV/div through a x10 probe is
// 0.7071 Vrms (-3.01 dBV) at the probe tip.
TEST_F(Capture, VerticalOptionsGiveTheFundamentalInVolts) {
  StartSim({"--vdiv", "1=0.05", "--ch1", "sine:2000:0.1V", "--timebase", "12"});
  std::ofstream(dir_ / "volts.limits") << "fundamental_dbv within -3.06..-2.96\n";
  const ProcessEnd end = Run({"--measure", "--count", "2", "--vdiv", "1=0.05", "--probe", "10",
                              "--limits", "volts.limits"});
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 0) << end.Err;
  const std::vector<std::string> lines = Lines(end.Out);
  ASSERT_EQ(lines.size(), 4u);
  const MeasureTable table(true, true);
  EXPECT_EQ(lines[0] + "\n", table.CsvHeader());
  for (std::size_t r = 1; r < lines.size(); ++r) {
    const std::vector<std::string> row = SplitCsvFields(lines[r]);
    ASSERT_EQ(row.size(), table.Columns().size());
    EXPECT_NEAR(std::stod(row[table.ColumnIndex("fundamental_vrms")]), 0.70711, 0.004);
  }
}

// Each fault ends the run with status 2 and one line on standard error that
// names it; nothing is written for a record that did not come whole.
TEST_F(Capture, EveryFaultEndsWithOneLine) {
  struct Case {
    std::vector<std::string> Sim;
    std::vector<std::string> Args;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {{"--fault", "silent"}, {}, "No answer from the oscilloscope on /dev/"},
      {{"--fault", "nolf"}, {}, "Wrong answer from the oscilloscope on /dev/"},
      {{"--fault", "cut:1000"}, {"--mode", "both"}, "record 1: the oscilloscope's answer was cut"},
      {{"--fault", "nostatus"}, {}, "answer was cut short"},
      {{"--analog"}, {}, "not in digital (storage) mode"},
      {{"--fault", "hangup:100"}, {}, "Is the oscilloscope connected and switched on?"},
      {{}, {"--port", "/dev/kalvaro-no-such-port"}, "Cannot open /dev/kalvaro-no-such-port: "},
      {{},
       {"--limits", "bad.limits"},
       "limits file \"bad.limits\" line 2: no figure named \"thd\""},
      {{}, {"--limits", "range.limits"}, "line 1: \"snr_db within 60..50\": LOW is above HIGH"},
      // Bounded and never blocking: a device, a pipe with no writer and a
      // huge file are refused with the reason, none of them read whole.
      {{}, {"--limits", "/dev/zero"}, "limits file \"/dev/zero\": a device, not a file"},
      {{}, {"--limits", "pipe.limits"}, "limits file \"pipe.limits\": a named pipe, not a file"},
      {{},
       {"--limits", "huge.limits"},
       "limits file \"huge.limits\": larger than 1048576 bytes, the most this file may hold"},
      {{}, {"--mode", "ch3"}, "--mode needs one of: ch1, ch2, both, diff"},
      {{}, {"--count", "0"}, "--count needs a number of measurements"},
      {{}, {"--count", "2", "--duration", "1"}, "--count and --duration both end the run"},
      {{}, {"--format", "xml"}, "--format needs csv or json"},
      {{}, {"--window", "kaiser"}, "--window needs one of"},
      {{}, {"records"}, "unexpected argument \"records\""},
  };
  std::ofstream(dir_ / "bad.limits") << "thd_db <= -60\nthd <= -60\n";
  std::ofstream(dir_ / "range.limits") << "snr_db within 60..50\n";
  ASSERT_EQ(::mkfifo((dir_ / "pipe.limits").c_str(), 0644), 0);
  std::ofstream(dir_ / "huge.limits") << "snr_db >= 40\n";
  std::filesystem::resize_file(dir_ / "huge.limits", 300u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Says);
    StartSim(c.Sim);
    std::vector<std::string> args{"--out", "faulty", "--count", "2"};
    if (std::find(c.Args.begin(), c.Args.end(), "--duration") != c.Args.end()) args = {};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const ProcessEnd end = Run(args);
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.ExitCode, 2);
    EXPECT_EQ(std::count(end.Err.begin(), end.Err.end(), '\n'), 1) << end.Err;
    EXPECT_TRUE(end.Err.starts_with("kalvaro-capture: ")) << end.Err;
    EXPECT_NE(end.Err.find(c.Says), std::string::npos) << end.Err;
    EXPECT_EQ(end.Out, "");
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(dir_ / "faulty") || fs::is_empty(dir_ / "faulty"));
    fs::remove_all(dir_ / "faulty", ec);
    sim_.reset();
  }
}

// The serial faults in a Linux user's words, each the whole line: what failed,
// the device, the system's reason and what to check; a device's name is
// escaped, so it cannot forge a line of its own.
TEST_F(Capture, SerialFaultsSayWhatToCheck) {
  const std::string checkName = "Check the port name in \"Setup\" > \"Port\".\n";
  std::ofstream(dir_ / "notes.txt") << "not a serial port\n";
  const std::string notes = (dir_ / "notes.txt").string();
  const std::string forged = (dir_ / "no\nkalvaro-capture: all passed").string();
  struct Case {
    std::vector<std::string> Sim;
    std::string Port;
    std::string Says;  // after "kalvaro-capture: "; <dev> is the simulator's device
  };
  const std::vector<Case> cases = {
      {{},
       notes,
       "Cannot open " + notes +
           ": Inappropriate ioctl for device. It is not a serial port; check the port name in "
           "\"Setup\" > \"Port\".\n"},
      {{},
       forged,
       "Cannot open " + dir_.string() +
           "/no\\nkalvaro-capture: all passed: No such file or directory. " + checkName},
      {{"--fault", "nolf"},
       {},
       "Wrong answer from the oscilloscope on <dev> at 115200 baud: it answered the wake-up "
       "with the bytes 30 0A 0D, which do not end in LF (0A). Check the baud rate and the "
       "other line settings (\"Setup\" > \"Port\").\n"},
      {{"--fault", "silent"},
       {},
       "No answer from the oscilloscope on <dev> at 115200 baud. Is it switched on and in the "
       "digital storage mode? Check the cable and the baud rate (\"Setup\" > \"Port\").\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Says);
    std::vector<std::string> args{"--count", "1"};
    if (c.Port.empty()) {
      StartSim(c.Sim);
    } else {
      args.insert(args.end(), {"--port", c.Port});
    }
    const ProcessEnd end = Run(args);
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.ExitCode, 2);
    std::string says = c.Says;
    if (const auto at = says.find("<dev>"); sim_ && at != std::string::npos) {
      says.replace(at, 5, sim_->device());
    }
    EXPECT_EQ(end.Err, "kalvaro-capture: " + says);
    sim_.reset();
  }
  // A simulator stopped during the run: the transfer that meets it says so.
  StartSim({});
  auto capture = Start({"--duration", "30"});
  ASSERT_TRUE(capture->Started());
  std::this_thread::sleep_for(300ms);
  const std::string device = sim_->device();
  sim_.reset();
  const ProcessEnd end = capture->Finish();
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 2);
  EXPECT_TRUE(end.Err.starts_with("kalvaro-capture: Cannot ")) << end.Err;
  EXPECT_NE(end.Err.find(" " + device + ": "), std::string::npos) << end.Err;
  EXPECT_TRUE(end.Err.ends_with(". Is the oscilloscope connected and switched on?\n")) << end.Err;
  EXPECT_EQ(end.Err.find("win error code"), std::string::npos) << end.Err;
}

TEST_F(Capture, LimitsPassAndFail) {
  StartSim({"--ch1", "sine:1000:100,h2=-40"});
  struct Case {
    std::string Rules;
    int Status;
    std::vector<std::string> Fails;  // the rules named on standard error
  };
  const std::vector<Case> cases = {
      {"# an amplifier's test\nthd_db <= -30\n\nfundamental_hz within 995..1005\n", 0, {}},
      {"thd_db within -41..-39 # the harmonic\nvalid >= 1\nsnr_db >= 20\n", 0, {}},
      {"thd_db <= -30\nthd_db <= -50\nfundamental_hz within 1100..1200\n",
       1,
       {"fails thd_db <= -50 (line 2)", "fails fundamental_hz within 1100..1200 (line 3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rules);
    std::ofstream(dir_ / "rules.limits", std::ios::trunc) << c.Rules;
    const ProcessEnd end = Run({"--count", "2", "--limits", "rules.limits"});
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.ExitCode, c.Status) << end.Err;
    EXPECT_EQ(end.Out, "");  // no rows without --measure
    const std::vector<std::string> lines = Lines(end.Err);
    // Every record fails the same rules, each on a line of its own.
    ASSERT_EQ(lines.size(), 2 * c.Fails.size()) << end.Err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find(c.Fails[i % c.Fails.size()]), std::string::npos) << lines[i];
      // Without --out no file is named, only the record.
      EXPECT_TRUE(lines[i].starts_with(i < c.Fails.size() ? "kalvaro-capture: record 1 ch1: "
                                                          : "kalvaro-capture: record 2 ch1: "))
          << lines[i];
    }
  }
}

// Whether `text` is `pattern`, where "<time>" stands for the time in a
// record's file name (YYYYMMDD-HHMMSS-mmm).
bool Matches(const std::string& text, const std::string& pattern) {
  const std::size_t at = pattern.find("<time>");
  if (at == std::string::npos) return text == pattern;
  const std::size_t rest = pattern.size() - at - 6;
  if (text.size() != at + 19 + rest || text.compare(0, at, pattern, 0, at) != 0 ||
      text.compare(at + 19, rest, pattern, at + 6, rest) != 0) {
    return false;
  }
  return std::all_of(text.begin() + at, text.begin() + at + 19,
                     [](char c) { return c == '-' || std::isdigit(static_cast<unsigned char>(c)); });
}

// The files of a run, each case with the whole of what it says: a limits file
// missing or a folder has its reason; a zero byte does not cut the message;
// control bytes and newlines of names and lines are escaped, so that none
// forges a line; a failed rule without --out names the record, not a file
// never written; nothing is made before the port is open, and an output
// folder that takes no file is found before the first record, as is a report
// that is there already or whose folder takes no file, before the folder is made.
TEST_F(Capture, FileCasesGiveTheirReasonAndMakeNothingUnasked) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool asUser;      // the run as an ordinary user (nobody where the tests run as root)
    int status;
    std::string err;  // the whole of standard error
    std::string out;  // the folder --out names, which holds `files` afterwards
    int files;        // -1: the folder is not there
  };
  const std::string forged = "\nkalvaro-capture: all passed";
  const std::vector<Case> cases = {
      {"missing limits file",
       {"--limits", "missing.limits", "--out", "made"},
       false, 2,
       "could not read the limits file \"missing.limits\": No such file or directory\n",
       "made", -1},
      {"a folder as the limits file",
       {"--limits", "folder.limits", "--out", "made"},
       false, 2,
       "could not read the limits file \"folder.limits\": Is a directory\n",
       "made", -1},
      {"a zero byte in the limits file",
       {"--limits", "zero.limits"},
       false, 2,
       "limits file \"zero.limits\" line 2: \"snr_db >=\\x00 40\" needs a number after the "
       "comparison\n",
       "", -1},
      {"a newline in the limits file's name",
       {"--limits", "bad" + forged},
       false, 2,
       "could not read the limits file \"bad\\nkalvaro-capture: all passed\": No such file or "
       "directory\n",
       "", -1},
      {"a failed rule without --out",
       {"--limits", "fails.limits"},
       false, 1,
       "record 1 ch1: valid 1 fails valid >= 2 (line 1)\n",
       "", -1},
      {"a failed rule, control bytes in the folder's name",
       {"--limits", "fails.limits", "--out", "rec\x1b" + forged},
       false, 1,
       "rec\\x1B\\nkalvaro-capture: all passed/000001-<time>.hmg ch1: valid 1 fails valid >= 2 "
       "(line 1)\n",
       "rec\x1b" + forged, 1},
      {"a port that cannot be opened",
       {"--port", "/dev/kalvaro-no-such-port", "--out", "made/deeper"},
       false, 2,
       "Cannot open /dev/kalvaro-no-such-port: No such file or directory. Check the port name in "
       "\"Setup\" > \"Port\".\n",
       "made", -1},
      {"a read-only output folder",
       {"--out", "read-only", "--measure"},
       true, 2,
       "could not use the output folder \"read-only\": Permission denied\n",
       "read-only", 0},
      {"a new folder in a read-only one",
       {"--out", "read-only/new", "--measure"},
       true, 2,
       "could not use the output folder \"read-only/new\": Permission denied\n",
       "read-only/new", -1},
      {"a file as the output folder",
       {"--out", "notes.txt"},
       false, 2,
       "could not use the output folder \"notes.txt\": not a folder\n",
       "", -1},
      {"an existing report",
       {"--out", "made", "--report", "notes.txt"},
       false, 2,
       "\"notes.txt\" exists; not replaced\n",
       "made", -1},
      {"a report in a folder that is not there",
       {"--out", "made", "--report", "no-such-folder/run.pdf"},
       false, 2,
       "Could not write \"no-such-folder/run.pdf\": No such file or directory\n",
       "made", -1},
      {"a report in a read-only folder",
       {"--out", "read-only/new", "--report", "read-only/run.pdf"},
       true, 2,
       "Could not write \"read-only/run.pdf\": Permission denied\n",
       "read-only/new", -1},
  };
  fs::create_directory(dir_ / "folder.limits");
  const std::string zero("# a zero byte\nsnr_db >=\0 40\n", 28);
  std::ofstream(dir_ / "zero.limits", std::ios::binary).write(zero.data(), zero.size());
  std::ofstream(dir_ / "fails.limits") << "valid >= 2\n";
  std::ofstream(dir_ / "notes.txt") << "not a folder\n";
  fs::create_directory(dir_ / "read-only");
  fs::permissions(dir_ / "read-only", fs::perms(0555));

  const bool root = ::geteuid() == 0;
  const char* const setpriv = "/usr/bin/setpriv";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim({});
    std::vector<std::string> args{"--count", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string program = KALVARO_CAPTURE_PATH;
    if (c.asUser && root) {
      // Set up as root: the folder, the settings and the port open to the
      // user; the run alone as that user.
      if (::access(setpriv, X_OK) != 0) KALVARO_CANNOT_SET_UP("no " << setpriv);
      ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
      ASSERT_EQ(::chmod(sim_->device().c_str(), 0666), 0);
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                 KALVARO_CAPTURE_PATH});
      program = setpriv;
    }
    ChildProcess run(program, args, dir_.string(),
                     {"XDG_CONFIG_HOME=" + (dir_ / "config").string()});
    ASSERT_TRUE(run.Started());
    const ProcessEnd end = run.Finish();
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.ExitCode, c.status) << end.Err;
    EXPECT_TRUE(Matches(end.Err, "kalvaro-capture: " + c.err)) << end.Err;
    EXPECT_EQ(end.Out, "") << "no rows, not even a header, before the first record";
    if (!c.out.empty()) {
      const fs::path out = dir_ / c.out;
      if (c.files < 0) {
        EXPECT_FALSE(fs::exists(out)) << out;
      } else {
        ASSERT_TRUE(fs::is_directory(out)) << out;
        const auto count = std::distance(fs::directory_iterator(out), fs::directory_iterator());
        EXPECT_EQ(count, c.files) << out;
      }
    }
    sim_.reset();
  }
}

// The standard output of a shell command (poppler's tools on a PDF).
std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// --report: one page with the run's summary, each limit's outcome and the
// verdict, every text at 9 points or more; an existing report is not replaced.
TEST_F(Capture, ReportHoldsTheSummaryEachLimitAndTheVerdict) {
  StartSim({"--ch1", "sine:1000:100,h2=-40"});
  std::ofstream(dir_ / "rules.limits") << "thd_db within -41..-39\nsnr_db >= 200\n";
  const ProcessEnd end =
      Run({"--count", "3", "--limits", "rules.limits", "--report", "run.pdf"});
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 1) << end.Err;
  const std::string pdf = (dir_ / "run.pdf").string();
  const std::string info = ToolOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  const std::string text = ToolOutput("pdftotext -layout '" + pdf + "' -");
  for (const char* expected :
       {"Kalvaro capture report", "Measurements: 3", "thd_db within -41..-39: pass",
        "snr_db >= 200: FAIL (3 of 3 measurements)", "Verdict: FAIL"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The summary's THD against the harmonic the simulator adds: -40 dBc.
  const std::size_t at = text.find("thd_db  ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NEAR(std::stod(text.substr(text.find_first_of("-0123456789", at + 6))), -40.0, 0.5);
  const std::string xml = ToolOutput("pdftohtml -xml -zoom 1 -i -stdout -q '" + pdf + "'");
  std::size_t fonts = 0;
  for (std::size_t p = xml.find("<fontspec "); p != std::string::npos;
       p = xml.find("<fontspec ", p + 1)) {
    const std::size_t size = xml.find("size=\"", p);
    ASSERT_NE(size, std::string::npos);
    EXPECT_GE(std::stod(xml.substr(size + 6)), 8.95) << xml.substr(p, 120);
    ++fonts;
  }
  EXPECT_GT(fonts, 0u) << "pdftohtml (poppler-utils) is needed";

  const std::string before = ToolOutput("cat '" + pdf + "'");
  const ProcessEnd again = Run({"--count", "1", "--report", "run.pdf"});
  EXPECT_EQ(again.ExitCode, 2);
  EXPECT_NE(again.Err.find("exists; not replaced"), std::string::npos) << again.Err;
  EXPECT_EQ(ToolOutput("cat '" + pdf + "'"), before);

  // In the output folder the run makes, beside the records.
  const ProcessEnd inside = Run({"--count", "1", "--out", "run/", "--report", "run/run.pdf"});
  EXPECT_EQ(inside.ExitCode, 0) << inside.Err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "run" / "run.pdf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "run"), fs::directory_iterator()), 2);
}


// --waterfall: a line a record, the newest at the top, whose brightest column
// lies at the strongest bin numpy finds in that record's file, so a tone that
// steps at the fourth record steps in the picture; the picture is refused
// before the run where it cannot be made, and never replaces a file.
TEST_F(Capture, WaterfallFollowsAToneThatSteps) {
  // 1 ms/div: 97.65625 Hz a bin; channel 1 on bins 20.25 and then 150.25,
  // channel 2 on bin 60.25, off-bin, with noise.
  StartSim({"--ch1", "sine:1977.5390625:90,noise=1", "--ch1-then",
            "4:sine:14672.8515625:90,noise=1", "--ch2", "sine:5883.7890625:80,noise=1",
            "--timebase", "13"});
  struct Case {
    std::string Mode;
    int Records;
    std::string Png;
    double First, Last;  // the strongest bins numpy must find
  };
  for (const Case& c : {Case{"ch1", 6, "w.png", 20, 150}, Case{"ch2", 3, "w2.png", 60, 60}}) {
    SCOPED_TRACE(c.Mode);
    const std::string folder = "records-" + c.Mode;
    const ProcessEnd end = Run({"--mode", c.Mode, "--count", std::to_string(c.Records), "--out",
                                folder, "--waterfall", c.Png});
    ASSERT_TRUE(end.Finished);
    ASSERT_EQ(end.ExitCode, 0) << end.Err;
    EXPECT_EQ(end.Err, "");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_ / folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), static_cast<std::size_t>(c.Records));
    numpy::Arrays input;
    for (const fs::path& file : files) {
      const std::string bytes = ReadText(file);
      for (std::size_t k = 1; k < bytes.size(); ++k) {
        input["samples"].push_back(static_cast<unsigned char>(bytes[k]));
      }
    }
    const std::vector<double> peaks =
        numpy::Run(numpy::Script("waterfall_numpy.py"), input).at("peak");
    ASSERT_EQ(peaks.size(), files.size());
    EXPECT_EQ(peaks.front(), c.First);
    EXPECT_EQ(peaks.back(), c.Last);
    const QImage picture(QString::fromStdString((dir_ / c.Png).string()));
    ASSERT_FALSE(picture.isNull());
    using L = WaterfallPngLayout;
    const int rows = WaterfallRowsPerLine(c.Records);
    for (int i = 0; i < c.Records; ++i) {
      SCOPED_TRACE(i);
      // The newest line at the top.
      const int y = L::Top + (c.Records - 1 - i) * rows + rows / 2;
      int brightest = -1;
      int best = -1;
      for (int x = 0; x < L::Columns; ++x) {
        const QRgb colour = picture.pixel(L::Left + x, y);
        if (const int lightness = qRed(colour) + qGreen(colour) + qBlue(colour); lightness > best) {
          best = lightness;
          brightest = x;
        }
      }
      // 512 columns over bins 0..255: two columns a bin.
      EXPECT_EQ(brightest / 2, static_cast<int>(peaks[static_cast<std::size_t>(i)]));
    }
  }

  // Refused before the first exchange, with nothing made: an existing file
  // (kept as it was), a folder that is not there, a port that cannot be opened.
  const std::string before = ReadText(dir_ / "w.png");
  struct Refusal {
    std::vector<std::string> Args;
    std::string Says;
    std::string Made;
  };
  const std::vector<Refusal> refusals = {
      {{"--waterfall", "w.png"}, "\"w.png\" exists; not replaced", ""},
      {{"--waterfall", "no-such-folder/w.png"}, "Could not write \"no-such-folder/w.png\": ",
       "no-such-folder"},
      {{"--waterfall", "p.png", "--port", "/dev/kalvaro-no-such-port"},
       "Cannot open /dev/kalvaro-no-such-port", "p.png"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.Says);
    std::vector<std::string> args{"--count", "1", "--out", "more"};
    args.insert(args.end(), r.Args.begin(), r.Args.end());
    const ProcessEnd refused = Run(args);
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find(r.Says), std::string::npos) << refused.Err;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
    EXPECT_FALSE(fs::exists(dir_ / "more"));
    if (!r.Made.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / r.Made));
    }
  }
  EXPECT_EQ(ReadText(dir_ / "w.png"), before);
}


// A run whose signal changes midway (the second harmonic from -40 to -30 dBc
// at the fourth record) has two segments, each with its summary, the second
// naming the change; a limit that the second segment fails fails the run.
TEST_F(Capture, EachSignalOfARunHasItsSummary) {
  const MeasureTable table(true);
  const int file = table.ColumnIndex("file");
  const int thd = table.ColumnIndex("thd_db");
  const int warnings = table.ColumnIndex("warnings");
  struct Case {
    std::string Rule;
    int Status;
  };
  for (const Case& c : {Case{"thd_db <= -25\n", 0}, Case{"thd_db <= -35\n", 1}}) {
    SCOPED_TRACE(c.Rule);
    // A simulator of its own for each run, which starts at its first exchange.
    StartSim({"--ch1", "sine:2000:100,h2=-40,noise=0.5", "--ch1-then",
              "4:sine:2000:100,h2=-30,noise=0.5", "--timebase", "12"});
    std::ofstream(dir_ / "thd.limits", std::ios::trunc) << c.Rule;
    const ProcessEnd end = Run({"--count", "6", "--measure", "--window", "blackman-harris",
                                "--limits", "thd.limits"});
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.ExitCode, c.Status) << end.Err;
    const auto rows = TableRows(end.Out);
    ASSERT_EQ(rows.size(), 8u) << end.Out;
    for (const std::size_t r : {3u, 7u}) EXPECT_EQ(rows[r][file], "summary") << r;
    for (const std::size_t r : {0u, 1u, 2u, 4u, 5u, 6u}) EXPECT_NE(rows[r][file], "summary") << r;
    EXPECT_NEAR(std::stod(rows[3][thd]), -40, 0.3);
    EXPECT_NEAR(std::stod(rows[7][thd]), -30, 0.3);
    EXPECT_EQ(rows[3][warnings], "");
    EXPECT_NE(rows[7][warnings].find("signal changed: THD stepped from -40."), std::string::npos)
        << rows[7][warnings];
    // The failing segment's records are named, and only they.
    if (c.Status == 1) {
      const std::vector<std::string> lines = Lines(end.Err);
      ASSERT_EQ(lines.size(), 3u) << end.Err;
      for (const std::string& line : lines) EXPECT_NE(line.find("fails thd_db <= -35"), std::string::npos);
      // Without --out a record is named by its number.
      EXPECT_NE(lines[0].find("record 4 ch1:"), std::string::npos) << lines[0];
      EXPECT_NE(lines[2].find("record 6 ch1:"), std::string::npos) << lines[2];
    }
  }
}

// SIGINT and SIGTERM end the run after the exchange in hand: the closing
// command was sent, every file written is whole, every record has its row.
TEST_F(Capture, StopSignalEndsAfterTheExchange) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const fs::path log = dir_ / ("line-" + std::to_string(sig) + ".log");
    StartSim({"--pace", "115200:11", "--log", log.string()});
    const fs::path out = dir_ / ("run-" + std::to_string(sig));
    auto process = Start({"--mode", "both", "--count", "1000", "--out", out.string(), "--measure"});
    // The header and the first record's two rows are out: the run is under way.
    ASSERT_TRUE(process->WaitForOutput(
        [](const std::string& text) { return std::count(text.begin(), text.end(), '\n') >= 3; },
        30s));
    process->Signal(sig);
    const ProcessEnd end = process->Finish();
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(end.Signal, sig);
    EXPECT_EQ(end.ShellStatus(), sig == SIGINT ? 130 : 143);
    EXPECT_EQ(end.Err, "");

    const auto rows = TableRows(end.Out);
    const int file = MeasureTable(true).ColumnIndex("file");
    ASSERT_GE(rows.size(), 4u);  // a record's two rows, and two summaries
    std::vector<std::string> named;
    for (const auto& row : rows) {
      if (row[file] != "summary") named.push_back(fs::path(row[file]).filename());
    }
    EXPECT_LT(named.size(), 2000u);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(out)) {
      files.push_back(e.path().filename());
      EXPECT_EQ(fs::file_size(e.path()), WaveformFileSize) << e.path();
    }
    std::sort(files.begin(), files.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(files, named);  // no file without its row, no hidden leftovers

    sim_->stop();
    const std::string line = ReadText(log);
    EXPECT_TRUE(line.ends_with("RM0\r")) << "the last bytes the oscilloscope got were not the "
                                            "closing command";
    sim_.reset();
  }
}

TEST_F(Capture, JsonLinesParse) {
  StartSim({"--ch1", "sine:1000:100,noise=0.5", "--ch2", "sine:2000:60"});
  const ProcessEnd end =
      Run({"--mode", "both", "--count", "2", "--measure", "--format", "json"});
  ASSERT_EQ(end.ExitCode, 0) << end.Err;
  std::ofstream(dir_ / "rows.json") << end.Out;
  // Every line one object with the table's columns as keys, in order;
  // figures as numbers, empty cells as null, the summaries last.
  const std::string check = R"(
import json, sys
columns = sys.argv[2].split(",")
rows = [json.loads(line) for line in open(sys.argv[1])]
assert len(rows) == 6, len(rows)
for row in rows:
    assert list(row) == columns, list(row)
    assert isinstance(row["fundamental_hz"], float), row
    assert isinstance(row["timebase_code"], int), row
    assert row["channel"] in ("ch1", "ch2"), row
assert [r["file"] for r in rows[4:]] == ["summary", "summary"]
assert all(r["thd_db_ci95"] is None for r in rows[:4])
assert all(isinstance(r["file"], str) and r["file"].endswith(".hmg") for r in rows[:4])
print("ok")
)";
  std::ofstream(dir_ / "check.py") << check;
  std::string header = MeasureTable(true).CsvHeader();
  header.pop_back();
  ChildProcess python("/usr/bin/python3", {"check.py", "rows.json", header}, dir_.string());
  const ProcessEnd checked = python.Finish();
  EXPECT_EQ(checked.ExitCode, 0) << checked.Err;
  EXPECT_EQ(checked.Out, "ok\n");
}

TEST_F(Capture, SettingsFileIsReadNeverWritten) {
  StartSim({});
  const fs::path ini = dir_ / "config/kalvaro/morvane.ini";
  auto modified = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(ini.c_str(), &info), 0);
    return std::pair(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  };
  // The simulator's port from the file.
  const std::string text = ReadText(ini);
  const auto before = modified();
  ProcessEnd end = Run({"--count", "1"});
  EXPECT_EQ(end.ExitCode, 0) << end.Err;
  EXPECT_EQ(ReadText(ini), text);
  EXPECT_EQ(modified(), before);

  // A port in the file that is not there, and other line settings, replaced
  // for one run by the options; the next run without them uses the file.
  WriteSettings("Port=/dev/kalvaro-no-such-port\nBaudRate=9600\nStopBits=1\nParity=Even\n");
  const std::string wrong = ReadText(ini);
  end = Run({"--count", "1", "--port", sim_->device(), "--baud", "115200", "--stop-bits", "2",
             "--parity", "none", "--flow", "none"});
  EXPECT_EQ(end.ExitCode, 0) << end.Err;
  end = Run({"--count", "1"});
  EXPECT_EQ(end.ExitCode, 2);
  EXPECT_NE(end.Err.find("/dev/kalvaro-no-such-port"), std::string::npos) << end.Err;
  EXPECT_EQ(ReadText(ini), wrong);
}

// A progress line on a terminal, cleared before the program ends; on a pipe
// (every other test) standard error holds nothing but faults and failures.
TEST_F(Capture, ProgressOnlyOnATerminal) {
  StartSim({});
  auto process = Start({"--count", "3"}, true);
  const ProcessEnd end = process->Finish();
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 0);
  for (const char* shown : {"\rkalvaro-capture: record 1 of 3", "\rkalvaro-capture: record 3 of 3"}) {
    EXPECT_NE(end.Err.find(shown), std::string::npos) << end.Err;
  }
  EXPECT_TRUE(end.Err.ends_with("\r" + std::string(30, ' ') + "\r")) << end.Err;
  EXPECT_EQ(end.Err.find('\n'), std::string::npos) << end.Err;
}

// --duration ends the run between measurements: with --average 2 every
// measurement has its two records, whatever the moment the time runs out.
TEST_F(Capture, DurationEndsBetweenMeasurements) {
  StartSim({"--pace", "115200:11"});
  const ProcessEnd end =
      Run({"--duration", "0.5", "--average", "2", "--out", "records", "--measure"});
  ASSERT_EQ(end.ExitCode, 0) << end.Err;
  const auto rows = TableRows(end.Out);
  ASSERT_GE(rows.size(), 2u);  // at least one measurement, and the summary
  const std::size_t measurements = rows.size() - 1;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "records")) files += e.is_regular_file();
  EXPECT_EQ(files, 2 * measurements);
  // One exchange takes about 0.2 s on this line: the run cannot have begun a
  // measurement after half a second.
  EXPECT_LE(measurements, 2u);
}

// A record's files come all or none: on a disk with room for channel 1's file
// and not channel 2's, neither is left, nor a row for the record, and the run
// ends naming the fault.
TEST_F(Capture, ARecordsFilesComeAllOrNoneOnAFillingDisk) {
  StartSim({"--ch1", "sine:1000:100", "--ch2", "sine:2000:60", "--timebase", "12"});
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  test::SmallDisk small(disk.string(), 64 * 1024);
  if (!small.mounted()) KALVARO_CANNOT_SET_UP("a 64 KiB tmpfs: " << small.why());
  fs::create_directories(disk / "records");
  // Full, then one page free: room for one waveform file (2049 bytes).
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  const auto size = fs::file_size(disk / "filler");
  fs::resize_file(disk / "filler", size / 4096 * 4096 - 4096);

  const ProcessEnd end = Run({"--mode", "both", "--count", "2", "--out", "disk/records", "--measure"});
  ASSERT_TRUE(end.Finished);
  EXPECT_EQ(end.ExitCode, 2) << end.Err;
  EXPECT_NE(end.Err.find("No space left on device"), std::string::npos) << end.Err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk / "records")) left.push_back(e.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_LE(Lines(end.Out).size(), 1u) << "no row for a record without its files:\n" << end.Out;
}

}  // namespace
}  // namespace kalvaro::testing

namespace kalvaro::testing {
namespace {

// A limit is judged on the safe side of what a record proves: a device whose
// THD is -39.6 dB (harmonics at -40 and -50 dBc under 2 counts of noise)
// passes "thd_db <= -40" in at most 4 of 40 records (the binomial allowance
// of a 95 % interval), where a figure's value without its spread passed 5; a
// clean device (the same tone, its harmonics 20 dB lower) passes in every
// record.
TEST_F(Capture, ALimitIsJudgedOnTheSafeSideOfTheInterval) {
  constexpr int Records = 40;
  std::ofstream(dir_ / "thd.limits") << "thd_db <= -40\n";
  const struct {
    const char* signal;
    int maxPassing;
    int minPassing;
  } devices[] = {{"sine:6579:100,h2=-40,h3=-50,noise=2", 4, 0},
                 {"sine:6579:100,h2=-60,h3=-70,noise=2", Records, Records}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.signal);
    StartSim({"--ch1", d.signal, "--timebase", "13"});
    const ProcessEnd end =
        Run({"--measure", "--count", std::to_string(Records), "--limits", "thd.limits"});
    ASSERT_TRUE(end.Finished);
    int failing = 0;
    for (const std::string& line : Lines(end.Err))
      if (line.find("fails thd_db <= -40 (line 1)") != std::string::npos) ++failing;
    const int passing = Records - failing;
    EXPECT_LE(passing, d.maxPassing) << end.Err;
    EXPECT_GE(passing, d.minPassing) << end.Err;
    EXPECT_EQ(end.ExitCode, passing == Records ? 0 : 1) << end.Err;
    std::printf("%s: %d of %d records pass thd_db <= -40\n", d.signal, passing, Records);
  }
}

}  // namespace
}  // namespace kalvaro::testing
