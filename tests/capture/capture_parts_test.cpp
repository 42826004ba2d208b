// The parts of kalvaro-capture that need no line: its options, the line
// settings they override, the limits file and the record names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "capture_options.h"
#include "capture_run.h"
#include "capture_limits.h"
#include "capture_waterfall.h"

namespace kalvaro {
namespace {

// Two accepted command lines are checked field by field, then a table of refused ones, each with a
// piece of the message it must give. An option's value may follow after "=" or as the next
// argument; the first command line uses both forms.
TEST(CaptureOptions, ParsedAndRefused) {
  std::string error;
  auto o = ParseCaptureArgs({"--mode=diff", "-n", "5", "--out", "dir", "--measure", "--window",
                             "flattop", "--average", "16", "--format", "json", "--limits", "x"},
                            &error);
  // Stops the test here on a refusal, since the lines below dereference `o`.
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Mode, ChannelMode::Difference);
  // The value fits one bit per channel rather than a count: the ch2 mode below gives 2, and the
  // difference, which needs both channels, 1 + 2 = 3.
  EXPECT_EQ(FetchedChannels(o->Mode), 3);
  EXPECT_EQ(o->Count, 5);
  EXPECT_EQ(o->OutDir, "dir");
  EXPECT_TRUE(o->Measure);
  EXPECT_EQ(o->Window, WindowKind::FlatTop);
  EXPECT_EQ(o->Average, 16);
  EXPECT_EQ(o->Format, RowFormat::Json);
  EXPECT_EQ(o->LimitsFile, "x");

  o = ParseCaptureArgs({"--duration", "2.5", "--mode", "ch2"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Duration, 2.5);
  EXPECT_EQ(FetchedChannels(o->Mode), 2);

  struct Bad {
    std::vector<std::string> Args;
    const char* Says;
  };
  // Besides missing and misspelt values, the table holds the edges: 65 is one above the most
  // records to average, "1x" starts as a number but does not end as one, and "nan" and "1e3" are
  // refused as durations although a general number parser would take them. The last entry has two
  // valid options that clash only with each other.
  for (const Bad& bad : std::vector<Bad>{
           {{"--measure=1"}, "--measure takes no value"},
           {{"--count"}, "--count needs"},
           {{"--count", "-1"}, "--count needs"},
           {{"--count", "1x"}, "--count needs"},
           {{"--duration", "0"}, "--duration needs"},
           {{"--duration", "nan"}, "--duration needs"},
           {{"--duration", "1e3"}, "--duration needs"},
           {{"--average", "0"}, "--average needs"},
           {{"--average", "65"}, "--average needs a number of records from 1 to 64"},
           {{"--baud", "fast"}, "--baud needs"},
           {{"--data-bits", "9"}, "--data-bits needs one of: 5, 6, 7, 8"},
           {{"--flow", "custom"}, "--flow needs"},
           {{"--port", ""}, "--port needs"},
           {{"--frobnicate"}, "unknown option --frobnicate"},
           {{"--waterfall"}, "--waterfall needs a file name"},
           {{"--report", "run", "--waterfall", "run"}, "--report and --waterfall name the same file"},
       }) {
    // Without this, a refusal that set no message could pass on the text left by the entry before
    // it.
    error.clear();
    EXPECT_FALSE(ParseCaptureArgs(bad.Args, &error)) << bad.Says;
    EXPECT_NE(error.find(bad.Says), std::string::npos) << error;
  }
}

TEST(CaptureOptions, OverridesReplaceTheFileSettings) {
  PortSettings file;  // as from morvane.ini
  file.Port = "COM2";
  file.BaudRate = TBaudRate::br9600;
  file.Parity.Bits = TParityBits::prEven;
  std::string error;

  PortSettings line = file;
  // With no options given, the whole structure must stay equal to the file's, so an option's
  // default must not count as an override.
  ApplyOverrides(ParseCaptureArgs({}, &error)->Line, line);
  EXPECT_EQ(line, file);

  // Starts from the file's settings again, so that each group of overrides is judged alone.
  line = file;
  ApplyOverrides(ParseCaptureArgs({"--port", "/dev/ttyUSB1", "--baud", "57600", "--data-bits",
                                   "7", "--stop-bits", "1", "--parity", "odd", "--flow",
                                   "software"},
                                  &error)
                     ->Line,
                 line);
  EXPECT_EQ(line.Port, "/dev/ttyUSB1");
  EXPECT_EQ(line.BaudRate, TBaudRate::br57600);
  EXPECT_EQ(LineSpeed(line), 57600);
  EXPECT_EQ(line.DataBits, TDataBits::dbSeven);
  EXPECT_EQ(line.StopBits, TStopBits::sbOneStopBit);
  EXPECT_EQ(line.Parity.Bits, TParityBits::prOdd);
  EXPECT_EQ(NamedFlowState(line.FlowControl), TFlowControl::fcSoftware);

  // A speed the settings do not list runs as the custom rate.
  line = file;
  ApplyOverrides(ParseCaptureArgs({"--baud", "250000"}, &error)->Line, line);
  EXPECT_EQ(line.BaudRate, TBaudRate::brCustom);
  // brCustom alone does not tell the speed, so the number must come through as well.
  EXPECT_EQ(LineSpeed(line), 250000);
}

TEST(CaptureLimits, RulesAndTheirErrors) {
  const MeasureTable table(true);
  std::string error;
  // The text mixes the accepted spellings: indentation, a trailing comment, an operator without
  // spaces, a plus sign, an exponent, and ranges with and without spaces around "..".
  const auto rules = ParseLimits(
      "# amplifier\n\n  thd_db <= -60  # the data sheet\nsnr_db>=+40\n"
      "fundamental_hz within 995..1005\nenob_bits within -1.5 .. 2e1\n",
      table, &error);
  ASSERT_TRUE(rules) << error;
  ASSERT_EQ(rules->size(), 4u);
  EXPECT_EQ((*rules)[0].Figure, "thd_db");
  EXPECT_EQ((*rules)[0].Is, LimitRule::Op::AtMost);
  // A rule keeps its bound on the side it limits: AtMost in High, AtLeast in Low, Within in both.
  EXPECT_EQ((*rules)[0].High, -60);
  EXPECT_EQ((*rules)[0].Line, 3);
  EXPECT_EQ((*rules)[0].Text, "thd_db <= -60");
  EXPECT_EQ((*rules)[1].Is, LimitRule::Op::AtLeast);
  EXPECT_EQ((*rules)[1].Low, 40);
  EXPECT_EQ((*rules)[2].Is, LimitRule::Op::Within);
  EXPECT_EQ((*rules)[2].Low, 995);
  EXPECT_EQ((*rules)[2].High, 1005);
  EXPECT_EQ((*rules)[3].Low, -1.5);
  EXPECT_EQ((*rules)[3].High, 20);

  struct Bad {
    const char* Text;
    const char* Says;
  };
  // "warnings" and "intervals" are columns of the table, yet no rule may name them: being a column
  // is not enough to be a figure.
  for (const Bad& bad : std::vector<Bad>{
           {"", "no rule in the file"},
           {"# only a comment\n", "no rule in the file"},
           {"thd_db <= -60\nthd < -60\n", "line 2: no figure named \"thd\""},
           {"warnings <= 1\n", "line 1: no figure named \"warnings\""},
           {"intervals <= 1\n", "line 1: no figure named \"intervals\""},
           {"snr_db_ci95 <= 1\n", "no figure named \"snr_db_ci95\""},
           {"thd_db < -60\n", "needs <=, >= or within"},
           {"thd_db <= loud\n", "needs a number"},
           {"thd_db <= -60 dB\n", "needs a number"},
           {"thd_db within 1..\n", "needs a range LOW..HIGH"},
           {"thd_db within 3\n", "needs a range LOW..HIGH"},
           {"thd_db within 2..1\n", "LOW is above HIGH"},
           {"<= 3\n", "does not start with a figure"},
       }) {
    error.clear();
    EXPECT_FALSE(ParseLimits(bad.Text, table, &error)) << bad.Text;
    EXPECT_NE(error.find(bad.Says), std::string::npos) << bad.Text << ": " << error;
  }
}

// A bound passes only a rule it proves; a value with a 95 % interval passes
// only where the whole interval does; a missing figure fails every rule.
TEST(CaptureLimits, CellsAgainstRules) {
  const MeasureTable table(true);
  std::string error;
  const auto rules = *ParseLimits("thd_db <= -60\nthd_db >= -80\nthd_db within -70..-65\n",
                                  table, &error);
  struct Case {
    const char* Cell;
    std::vector<int> Failing;  // lines
    const char* Intervals = "";
    const char* Judged = "";  // thd_db's interval in Intervals
  };
  // For -67 with the interval -70.1..-65.5, the upper end meets "<= -60" and the lower end ">=
  // -80", but -70.1 lies below -70, so rule 3 fails. Limits include their own value: -60.000
  // passes rule 1 and -59.999 does not. A cell ">-62.000" proves only ">= -80". The "thd_dbx"
  // entry must be matched by its whole name; taken for thd_db, its -10 would fail rule 1.
  for (const Case& c : std::vector<Case>{
           {"-67.000", {}},
           {"-67.000", {}, "snr_db 40.1..40.3;thd_db -69.000..-65.500"},
           {"-67.000", {3}, "thd_db -70.100..-65.500", "-70.100..-65.500"},
           {"-61.000", {1, 3}, "thd_db -62.000..-59.900", "-62.000..-59.900"},
           {"-79.000", {2, 3}, "thd_percent 0.1..0.2;thd_db -80.100..-78.000", "-80.100..-78.000"},
           {"-67.000", {}, "thd_dbx -90.000..-10.000"},  // another column's
           {"-60.000", {3}},
           {"-59.999", {1, 3}},
           {"-80.500", {2, 3}},
           {"<-70.000", {2, 3}},  // below -70: maybe below -80 too
           {"<-50.000", {1, 2, 3}},
           {">-62.000", {1, 3}},
           {"", {1, 2, 3}},
       }) {
    std::vector<std::string> row(table.Columns().size());
    row[table.ColumnIndex("thd_db")] = c.Cell;
    row[table.ColumnIndex("intervals")] = c.Intervals;
    const std::vector<std::string> failed = FailedRules(rules, table, row);
    // The loop below indexes Failing by position, so the counts must agree first; failures come in
    // the order of the rules.
    ASSERT_EQ(failed.size(), c.Failing.size()) << c.Cell;
    for (std::size_t i = 0; i < failed.size(); ++i) {
      EXPECT_TRUE(failed[i].ends_with("(line " + std::to_string(c.Failing[i]) + ")"))
          << failed[i];
      // The value, with the interval it was judged by where it has one.
      const std::string shown = std::string(*c.Cell != 0 ? c.Cell : "(no value)") +
                                (*c.Judged != 0 ? std::string(" (95 % interval ") + c.Judged + ")"
                                                : "");
      EXPECT_TRUE(failed[i].starts_with("thd_db " + shown + " fails thd_db")) << failed[i];
    }
  }
}

TEST(CaptureNames, SequenceAndLocalTime) {
  const char* zone = ::getenv("TZ");
  // Copied before TZ is set, because setenv may invalidate the text that getenv returned.
  const std::string saved = zone != nullptr ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2026-12-16 13:15:02.123 UTC
  const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797426902123));
  EXPECT_EQ(RecordFileName(1, 1, time), "000001-20261216-131502-123.hmg");
  // Six digits are the least width, not a limit: a seventh digit is kept, not cut.
  EXPECT_EQ(RecordFileName(1234567, 2, time), "1234567-20261216-131502-123_ch2.hmg");
  // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
  if (zone != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// --waterfall keeps the last 1,000 records' lines, oldest first, whatever
// the length of the run; each line the levels of its own record.
TEST(CaptureWaterfall, KeepsTheLastThousandLines) {
  RunWaterfall waterfall;
  ASSERT_EQ(waterfall.Capacity(), 1000);
  SoundSpectrum sound;
  // Five times the capacity, so that old lines are replaced many times over.
  for (int i = 1; i <= 5000; ++i) {
    sound.Magnitude.fill(1e-3);
    // The peak moves one bin per record through bins 1 to 250, over a floor of 1e-3 (-60 dB).
    sound.Magnitude[static_cast<std::size_t>(1 + i % 250)] = 0.5;
    waterfall.Add(sound, 97.65625, QString::number(i));
  }
  EXPECT_EQ(waterfall.Lines(), 1000);
  const std::vector<WaterfallLine> lines = waterfall.InOrder();
  ASSERT_EQ(lines.size(), 1000u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Of 5000 records the last 1000 remain, so the oldest is 5000 - 1000 + 1 = 4001.
    const int record = 4001 + static_cast<int>(k);
    // Records 1000 apart have their peak in the same bin, so the name is what tells a line from
    // the one it should have replaced.
    ASSERT_EQ(lines[k].Name, QString::number(record));
    ASSERT_EQ(lines[k].Levels.size(), 256u);
    const auto peak = std::max_element(lines[k].Levels.begin(), lines[k].Levels.end());
    // Record 4001 peaks at bin 1 + 4001 % 250 = 2.
    ASSERT_EQ(peak - lines[k].Levels.begin(), 1 + record % 250);
    EXPECT_NEAR(*peak, 20 * std::log10(0.5), 1e-9);
  }
  // The 256 levels are bins 0 to 255, so the last lies 255 bin widths above zero, not 256.
  EXPECT_DOUBLE_EQ(lines.back().LastHz, 255 * 97.65625);
}

}  // namespace
}  // namespace kalvaro
