// The batch around the road: bad files reported and skipped, outputs never
// replaced without --force, folders, name clashes, usage errors, Ctrl-C.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

using Strings = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The one line of stderr that names `file`, or "" when none or several do.
std::string LineNaming(const std::string& err, const std::string& file) {
  std::string found;
  int count = 0;
  for (const std::string& line : Lines(err)) {
    if (Contains(line, "\"" + file + "\"")) {
      found = line;
      ++count;
    }
  }
  return count == 1 ? found : std::string();
}

class ExportBatch : public ExportTest {};

TEST_F(ExportBatch, BadFilesAreReportedInOrderAndTheRestIsExported) {
  const Bytes good = WaveformBytesOf("sine:1000:100", 13);
  WriteBytes(At("a-good.hmg"), good);
  WriteBytes(At("short.hmg"), Bytes(100, 0x80));
  WriteBytes(At("empty.hmg"), {});
  ASSERT_EQ(::mkfifo(At("pipe.hmg").c_str(), 0600), 0);
  // A waveform file holds exactly 2049 bytes: one byte more, or a huge file,
  // is refused with its size (the window takes the first 2049 and says so).
  Bytes longer = good;
  longer.resize(2050, 0x55);
  WriteBytes(At("longer.hmg"), longer);
  WriteBytes(At("huge.hmg"), good);
  fs::resize_file(At("huge.hmg"), 1ull << 30);
  fs::create_directory(At("empty-folder"));

  struct Bad {
    std::string name;
    std::string says;
  };
  std::vector<Bad> bad = {{"missing.hmg", "No such file"},
                          {"short.hmg", "100 bytes"},
                          {"empty.hmg", "0 bytes"},
                          {"pipe.hmg", "not a regular file"},
                          {"longer.hmg", "holds 2050 bytes, a waveform file holds 2049"},
                          {"huge.hmg", "holds 1073741824 bytes"},
                          {"empty-folder", "no waveform files"}};
  Strings args = {"--jobs", "2", "--csv", "--png", "a-good.hmg"};
  if (::geteuid() != 0) {  // root reads the file all the same
    WriteBytes(At("locked.hmg"), good);
    ::chmod(At("locked.hmg").c_str(), 0);
    bad.push_back({"locked.hmg", "Permission denied"});
  }
  for (const Bad& b : bad) args.push_back(b.name);

  const RunResult r = Run(args);
  ASSERT_FALSE(r.Crashed) << r.Err;
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  std::ptrdiff_t previous = -1;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const std::string line = LineNaming(r.Err, b.name);
    EXPECT_TRUE(Contains(line, b.says)) << r.Err;
    const auto at = static_cast<std::ptrdiff_t>(r.Err.find(line));
    EXPECT_GT(at, previous) << "messages out of input order:\n" << r.Err;
    previous = at;
    const std::string stem = fs::path(b.name).stem().string();
    EXPECT_FALSE(fs::exists(At(stem + ".csv")));
    EXPECT_FALSE(fs::exists(At(stem + ".png")));
  }
  EXPECT_TRUE(Contains(r.Err, std::to_string(bad.size()) + " of " + std::to_string(bad.size() + 1) +
                                  " files failed"))
      << r.Err;
  EXPECT_FALSE(ReadPng(At("a-good.png")).isNull());
  EXPECT_EQ(ParseCsv(ReadText(At("a-good.csv"))).size(), 256u);
}

TEST_F(ExportBatch, ExistingOutputsAreReplacedOnlyWithForce) {
  WriteWaveform("x.hmg", "square:250:80", 15);
  WriteBytes(At("x.csv"), {'k', 'e', 'e', 'p'});

  const RunResult kept = Run({"--png", "--csv", "x.hmg"});
  EXPECT_EQ(kept.ExitCode, 0) << kept.Err;
  EXPECT_EQ(ReadText(At("x.csv")), "keep");
  EXPECT_TRUE(Contains(LineNaming(kept.Err, "x.csv"), "--force")) << kept.Err;
  EXPECT_FALSE(ReadPng(At("x.png")).isNull()) << "the other output is written all the same";

  // A second run finds both outputs and leaves both alone.
  const Bytes png = ReadBytes(At("x.png"));
  const RunResult again = Run({"--png", "--csv", "x.hmg"});
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_FALSE(LineNaming(again.Err, "x.png").empty()) << again.Err;
  EXPECT_TRUE(ReadBytes(At("x.png")) == png);
  EXPECT_EQ(ReadText(At("x.csv")), "keep");

  const RunResult forced = Run({"--force", "--csv", "x.hmg"});
  EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
  EXPECT_EQ(forced.Err, "");
  EXPECT_EQ(ParseCsv(ReadText(At("x.csv"))).size(), 256u);
  EXPECT_EQ(Listing(Dir()), (Strings{"x.csv", "x.hmg", "x.png"})) << "temporary files left";
}

// With --force an output is saved as the window saves: a hard-linked output
// stays one file under both names, and a pipe under an output's name is
// refused, not replaced (nor waited on).
TEST_F(ExportBatch, ForcedOutputStaysTheSameFileAndNeverReplacesAPipe) {
  WriteWaveform("x.hmg", "square:250:80", 15);
  WriteWaveform("y.hmg", "sine:1000:100", 13);
  WriteBytes(At("x.csv"), {'o', 'l', 'd'});
  ASSERT_EQ(::link(At("x.csv").c_str(), At("x-name.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("y.csv").c_str(), 0644), 0);

  const RunResult r = Run({"--force", "--csv", "x.hmg", "y.hmg"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_TRUE(Contains(LineNaming(r.Err, "y.csv"), "a named pipe, not a file")) << r.Err;
  EXPECT_EQ(ParseCsv(ReadText(At("x.csv"))).size(), 256u);
  EXPECT_EQ(ReadText(At("x-name.csv")), ReadText(At("x.csv")));
  struct stat pipe {};
  ASSERT_EQ(::lstat(At("y.csv").c_str(), &pipe), 0);
  EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

TEST_F(ExportBatch, AFolderStandsForItsWaveformFilesInNameOrder) {
  WriteWaveform("f/b.hmg", "sine:1000:100", 13);
  WriteWaveform("f/a.HMG", "sine:3000:100", 13);
  WriteBytes(At("f/c.hmg"), Bytes(10, 1));
  WriteBytes(At("f/notes.txt"), Bytes(2049, 1));
  WriteWaveform("f/sub.hmg/d.hmg", "sine:1000:100", 13);  // a subfolder is not entered

  const RunResult r = Run({"--csv", "--out", "o", "f"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(Lines(r.Err).size(), 2u) << r.Err;  // c.hmg, then the count
  EXPECT_TRUE(Contains(LineNaming(r.Err, "f/c.hmg"), "10 bytes")) << r.Err;
  EXPECT_EQ(Listing(At("o")), (Strings{"a.csv", "b.csv"}));
  EXPECT_NE(ReadText(At("o/a.csv")), ReadText(At("o/b.csv")));
}

TEST_F(ExportBatch, OutputsThatWouldClashAreNotWritten) {
  WriteWaveform("d1/x.hmg", "sine:1000:100", 13);
  WriteWaveform("d2/x.hmg", "square:250:80", 15);
  const RunResult r = Run({"--csv", "--out", "o", "d1/x.hmg", "d2/x.hmg", "./d1/../d1/x.hmg"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(Contains(LineNaming(r.Err, "d2/x.hmg"), "o/x.csv")) << r.Err;
  EXPECT_EQ(Lines(r.Err).size(), 2u) << "the same file named twice is exported once:\n" << r.Err;
  ASSERT_EQ(Run({"--csv", "d1/x.hmg"}).ExitCode, 0);
  EXPECT_EQ(ReadText(At("o/x.csv")), ReadText(At("d1/x.csv")));

  // An input is never an output: "x.csv" read as a waveform file would be
  // replaced by its own spectrum table.
  WriteBytes(At("y.csv"), WaveformBytesOf("sine:1000:100", 13));
  const RunResult self = Run({"--force", "--csv", "y.csv"});
  EXPECT_EQ(self.ExitCode, 1);
  EXPECT_TRUE(ReadBytes(At("y.csv")) == WaveformBytesOf("sine:1000:100", 13));
}

TEST_F(ExportBatch, BadUsageExitsWithTwoAndWritesNothing) {
  WriteWaveform("x.hmg", "sine:1000:100", 13);
  const Strings cases[] = {{},
                           {"x.hmg"},
                           {"--csv"},
                           {"--csv", "--colour", "x.hmg"},
                           {"--csv", "--position", "11", "x.hmg"},
                           {"--csv", "--manual", "0", "x.hmg"},
                           {"--csv", "--manual", "5", "--position", "5", "x.hmg"},
                           {"--csv", "--jobs", "0", "x.hmg"},
                           {"--csv", "--jobs", "two", "x.hmg"},
                           {"--csv", "x.hmg", "--out"},
                           {"--csv=yes", "x.hmg"},
                           {"--csv", "--db=yes", "x.hmg"},
                           {"--csv", "--window", "kaiser", "x.hmg"},
                           {"--csv", "x.hmg", "--window"}};
  for (const Strings& args : cases) {
    std::string name;
    for (const std::string& a : args) name += a + " ";
    SCOPED_TRACE(name);
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(Contains(r.Err, "--help")) << r.Err;
  }
  EXPECT_EQ(Listing(Dir()), Strings{"x.hmg"});

  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_TRUE(Contains(help.Out, "never depends on the files before it")) << help.Out;
  for (const char* option :
       {"--png", "--csv", "--out", "--force", "--no-input-avr", "--no-remove-dc", "--high-pass",
        "--position", "--manual", "--jobs", "--db", "--window", "blackman-harris", "Exit status"}) {
    EXPECT_TRUE(Contains(help.Out, option)) << option;
  }
}

// Ctrl-C finishes the files in hand and ends by the signal; every output
// there is complete and no temporary file is left. The run cannot end before
// the signal: its messages about the bad files among the good ones go to a
// pipe far too small for them, which the test reads only after the signal.
TEST_F(ExportBatch, AnInterruptedRunLeavesOnlyWholeOutputs) {
  const Bytes bytes = WaveformBytesOf("twotone:3000:9000:90", 13);
  fs::create_directory(At("in"));
  constexpr int Files = 3000;
  int good = 0;
  for (int i = 0; i < Files; ++i) {
    const bool bad = i % 10 == 5;
    WriteBytes(At("in/w" + std::to_string(10000 + i) + ".hmg"), bad ? Bytes(100, 0x80) : bytes);
    good += !bad;
  }

  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(err[0], F_SETPIPE_SZ, 4096), 4096);
  QProcess process;
  const int errWrite = err[1];
  process.setChildProcessModifier([errWrite] { ::dup2(errWrite, STDERR_FILENO); });
  Start(process, {"--jobs", "2", "--png", "--csv", "--out", "o", "in"});
  ::close(err[1]);

  // The first message: the run is under way, with its signals caught.
  pollfd ready{err[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 60000), 1);
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
  std::string messages;
  for (;;) {
    ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "the run must end";
    char buffer[4096];
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    messages.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err[0]);
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ends by the signal";
  EXPECT_TRUE(Contains(messages, "interrupted")) << messages;

  const std::string expected = ReadText(At("o/w10000.csv"));
  ASSERT_EQ(ParseCsv(expected).size(), 256u);
  int written = 0;
  for (const std::string& name : Listing(At("o"))) {
    SCOPED_TRACE(name);
    ASSERT_NE(name[0], '.') << "a temporary file is left";
    if (name.ends_with(".csv")) {
      EXPECT_EQ(ReadText(At("o") / name), expected);
      ++written;
    } else {
      EXPECT_FALSE(ReadPng(At("o") / name).isNull());
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_LT(written, good);
}

}  // namespace
}  // namespace kalvaro::testing
