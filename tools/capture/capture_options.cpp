/*
 * Turns the command line of the capture program into a CaptureOptions, carries its line settings
 * over to the port settings, and holds the help text. ParseCaptureArgs walks the arguments once
 * from left to right, so a repeated option such as "-n 3 -n 5" ends with the later value, and the
 * first bad argument ends the parse with a message. Line options are kept as optional overrides in
 * o.Line, which ApplyOverrides writes over the caller's settings, leaving alone what was not
 * given. Checks that involve two options come after the loop, when the order they were typed in no
 * longer matters.
 */
#include "capture_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kalvaro {
namespace {

// Fits an int, as does the bound for --baud, so the casts from long long to int after ParseInteger
// lose nothing.
constexpr int MaxCount = 100'000'000;
// The longest average the analysis holds (the window's "Linear 64").
constexpr int MaxAverage = 64;
constexpr double MaxDuration = 366.0 * 24 * 3600;

// Reads a decimal integer that fills the whole text and lies from min to max, both included.
// from_chars skips neither blanks nor a plus sign, so " 5" and "+5" give nothing.
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || value < min || value > max) return {};
  return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The fixed format stops at an exponent: of "1e3" it reads 1 and leaves "e3", so the test
  // against `end` refuses it.
  const auto r = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // NaN is neither <= 0 nor > MaxDuration, so the range tests alone would let it through; isfinite
  // stops it.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value) ||
      value <= 0 || value > MaxDuration) {
    return {};
  }
  return value;
}

// Joins the texts for an error message, so that the choices it names are those ValueOfText looks
// among: "5" and "6" become "5, 6".
template <std::size_t N>
std::string Choices(const std::array<std::string_view, N>& texts) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (!out.empty()) out += ", ";
    out += texts[i];
  }
  return out;
}

}  // namespace

// Writes the given overrides into `settings` in place; an empty optional leaves its setting as it
// was. No range is checked here: ParseCaptureArgs did that when it filled the overrides.
void ApplyOverrides(const LineOverrides& o, PortSettings& settings) {
  if (o.Port) settings.Port = *o.Port;
  if (o.Baud) {
    // Set to custom first, so that a speed missing from the table stays custom; a match below then
    // puts a named rate in its place. CustomBaudRate keeps the number in both cases.
    settings.BaudRate = TBaudRate::brCustom;
    settings.CustomBaudRate = *o.Baud;
    // The index of a match is cast straight to TBaudRate, so the table has to keep the order of
    // the enumerators. Entry 0 is left out and cannot be chosen by a speed.
    for (std::size_t i = 1; i < BaudRateSpeeds.size(); ++i) {
      if (BaudRateSpeeds[i] == *o.Baud) settings.BaudRate = static_cast<TBaudRate>(i);
    }
  }
  if (o.DataBits) settings.DataBits = *o.DataBits;
  if (o.StopBits) settings.StopBits = *o.StopBits;
  if (o.Parity) settings.Parity.Bits = *o.Parity;
  if (o.Flow) SetFlowState(settings.FlowControl, *o.Flow);
}

std::optional<CaptureOptions> ParseCaptureArgs(const std::vector<std::string>& args,
                                               std::string* error) {
  CaptureOptions o;
  // Count holds a number even when none was given, 1 by default, so "-n 1" could not be told from
  // no count at all without this flag. The check after the loop needs to know.
  bool countGiven = false;
  auto fail = [&](std::string message) -> std::optional<CaptureOptions> {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
  };

  // Starts at the first element, so the caller has to leave out the program's name, which would be
  // refused as an unexpected argument.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--name=value" or "--name value" for the options that take a value.
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // The first '=' splits, so "--vdiv=1=0.05,2=0.2" gives the name "--vdiv" and the value
    // "1=0.05,2=0.2". Short options are not split: "-n=5" stays whole and does not match "-n".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    // Gives the inline value, or takes the next argument and moves i past it, so a branch may call
    // it just once. The next argument is taken whatever it looks like: "--out --measure" names a
    // folder "--measure". At the end of the list the result is empty.
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // Sets a switch, or refuses "--measure=yes" by returning false, which becomes "takes no value"
    // at the end of the loop body.
    auto flag = [&](bool& target) -> bool {
      if (inlineValue) return false;
      target = true;
      return true;
    };

    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = flag(o.Help);
    } else if (name == "--measure") {
      ok = flag(o.Measure);
    } else if (name == "--port") {
      const auto v = value();
      if (!v || v->empty()) return fail("--port needs a device, such as /dev/ttyUSB0");
      o.Line.Port = *v;
    } else if (name == "--baud") {
      const auto v = value();
      // Any speed in the range is taken, not just those of BaudRateSpeeds; ApplyOverrides sets the
      // others as custom rates.
      const auto n = v ? ParseInteger(*v, 1, 100'000'000) : std::nullopt;
      if (!n) return fail("--baud needs a line speed in bits per second, such as 115200");
      o.Line.Baud = static_cast<int>(*n);
    } else if (name == "--data-bits") {
      const auto v = value();
      const auto bits = v ? ValueOfText<TDataBits>(DataBitsTexts, *v) : std::nullopt;
      if (!bits) return fail("--data-bits needs one of: " + Choices(DataBitsTexts));
      o.Line.DataBits = *bits;
    } else if (name == "--stop-bits") {
      const auto v = value();
      const auto bits = v ? ValueOfText<TStopBits>(StopBitsTexts, *v) : std::nullopt;
      if (!bits) return fail("--stop-bits needs one of: " + Choices(StopBitsTexts));
      o.Line.StopBits = *bits;
    } else if (name == "--parity") {
      const auto v = value();
      const auto parity = v ? ValueOfText<TParityBits>(ParityTexts, *v) : std::nullopt;
      // The names are typed out here, not joined from ParityTexts by Choices, so a change of that
      // table has to be made here too.
      if (!parity) return fail("--parity needs one of: none, odd, even, mark, space");
      o.Line.Parity = *parity;
    } else if (name == "--flow") {
      const auto v = value();
      // "Custom" keeps the flow fields of the settings file: no choice here.
      const auto flow = v ? ValueOfText<TFlowControl>(FlowControlTexts, *v) : std::nullopt;
      if (!flow || *flow == TFlowControl::fcCustom) {
        return fail("--flow needs one of: hardware, software, none");
      }
      o.Line.Flow = *flow;
    } else if (name == "--mode") {
      const auto v = value();
      // An empty optional equals no string, so a missing value falls through to the last branch
      // and gets the same message as a wrong one. --format relies on this too.
      if (v == "ch1") {
        o.Mode = ChannelMode::Ch1;
      } else if (v == "ch2") {
        o.Mode = ChannelMode::Ch2;
      } else if (v == "both") {
        o.Mode = ChannelMode::Both;
      } else if (v == "diff") {
        o.Mode = ChannelMode::Difference;
      } else {
        return fail("--mode needs one of: ch1, ch2, both, diff");
      }
    } else if (name == "-n" || name == "--count") {
      const auto v = value();
      const auto n = v ? ParseInteger(*v, 1, MaxCount) : std::nullopt;
      if (!n) return fail(name + " needs a number of measurements from 1 to " +
                          std::to_string(MaxCount));
      o.Count = static_cast<int>(*n);
      countGiven = true;
    } else if (name == "--duration") {
      const auto v = value();
      const auto s = v ? ParseSeconds(*v) : std::nullopt;
      if (!s) return fail("--duration needs a number of seconds greater than 0, such as 2.5");
      o.Duration = *s;
    } else if (name == "-o" || name == "--out") {
      const auto v = value();
      if (!v || v->empty()) return fail(name + " needs a folder");
      o.OutDir = *v;
    } else if (name == "--window") {
      const auto v = value();
      const auto kind = v ? WindowByName(*v) : std::nullopt;
      if (!kind) return fail("--window needs one of: rectangular, hann, flattop, blackman-harris");
      o.Window = *kind;
    } else if (name == "--average") {
      const auto v = value();
      const auto n = v ? ParseInteger(*v, 1, MaxAverage) : std::nullopt;
      if (!n) return fail("--average needs a number of records from 1 to " +
                          std::to_string(MaxAverage));
      o.Average = static_cast<int>(*n);
    } else if (name == "--format") {
      const auto v = value();
      if (v == "csv") {
        o.Format = RowFormat::Csv;
      } else if (v == "json") {
        o.Format = RowFormat::Json;
      } else {
        return fail("--format needs csv or json");
      }
    } else if (name == "--report") {
      const auto v = value();
      if (!v || v->empty()) return fail("--report needs a file name, such as run.pdf");
      o.Report = *v;
    } else if (name == "--waterfall") {
      const auto v = value();
      if (!v || v->empty()) return fail("--waterfall needs a file name, such as run.png");
      o.Waterfall = *v;
    } else if (name == "--limits") {
      const auto v = value();
      if (!v || v->empty()) return fail("--limits needs a file");
      o.LimitsFile = *v;
    } else if (IsVerticalOption(name)) {
      std::string message;
      if (!ParseVerticalOption(name, value(), o.Vertical, message)) return fail(message);
    } else {
      // Reports the argument as typed, with any "=value" part. A leading '-' decides the wording:
      // "-x" is an unknown option, "run.csv" an unexpected argument.
      return fail(arg.starts_with("-") ? "unknown option " + arg
                                       : "unexpected argument \"" + arg + "\"");
    }
    if (!ok) return fail(name + " takes no value");
  }

  // Comes before the checks on pairs, so --help wins over "-n 2 --duration 5". A bad argument has
  // already returned from the loop, though, and --help does not hide it.
  if (o.Help) return o;
  if (countGiven && o.Duration) return fail("--count and --duration both end the run: give one");
  // The names are empty when not given, and the first test keeps two empty names from counting as
  // a clash. They are compared as typed, without resolving paths.
  if (!o.Waterfall.empty() && o.Waterfall == o.Report) {
    return fail("--report and --waterfall name the same file");
  }
  return o;
}

// The numbers and names in this text are copies: the 64 of --average, for one, has to change along
// with MaxAverage, and the window names along with what WindowByName takes.
std::string CaptureHelpText() {
  // A raw literal, so line breaks and spaces appear as laid out here, and the \n and \t under
  // "Exit status" stay two characters each. A closing parenthesis followed directly by a double
  // quote would end the text early.
  return R"(Usage: kalvaro-capture [options]

Fetches records from the Hameg HM407 over the serial line, as "Start" and
"Run" do in Kalvaro, without a window: for scripts and test stations. It
writes the records as waveform files, measures them, holds the figures
against limits and says by its exit status whether they passed.

The line:
  The settings come from Kalvaro's settings file, morvane.ini
  ($XDG_CONFIG_HOME/kalvaro/morvane.ini or ~/.config/kalvaro/morvane.ini),
  which this program only reads; without it, /dev/ttyS0 at 115200 baud, 8
  data bits, 2 stop bits, no parity, hardware flow control. These options
  replace a setting for this run:
  --port DEVICE    the serial device, such as /dev/ttyUSB0 (a name as the
                   settings file has it works too: COM1 is /dev/ttyS0)
  --baud N         the line speed in bits per second
  --data-bits N    5, 6, 7 or 8
  --stop-bits N    1 or 2
  --parity NAME    none, odd, even, mark or space
  --flow NAME      hardware, software or none

The records:
  --mode MODE      ch1 (default), ch2, both or diff: the channels fetched
                   ("CH 1", "CH 2", "CH1 u 2", "CH1 - 2"); diff fetches both
                   and measures channel 1 minus channel 2
  -n, --count N    take N measurements (default 1), back to back at the
                   line's pace
  --duration S     take measurements until S seconds have passed (a decimal
                   number, such as 2.5); none is begun after that
  -o, --out DIR    write every record as a waveform file into DIR (made if
                   missing): NNNNNN-YYYYMMDD-HHMMSS-mmm.hmg, the sequence
                   number of the record and the local time it came in; a
                   channel 2 record as NNNNNN-...-mmm_ch2.hmg, which "Load"
                   and kalvaro-export read as channel 1. A file appears whole
                   or not at all, and none is replaced. The folder is made
                   once the port is open, and tried before the first record.

The figures:
  --measure        print the measurements on standard output: the columns
                   of kalvaro-export --measure, with "<figure>_ci95" beside
                   each figure; one row per measurement and channel, whose
                   "file" is the record's file name (in DIR with --out),
                   then one summary row per channel whose "file" is
                   "summary": each figure's mean over the measurements and
                   the half-width of its 95 % interval in the _ci95 column
  --window NAME    the window of the analysis: rectangular, hann (default),
                   flattop or blackman-harris
  --average N      each measurement is of the power average of N records
                   (1 to 64, default 1): a run of --count M takes M x N
                   records
  --format FORMAT  csv (default: a header line, then the rows) or json (one
                   JSON object per row and line, keys the column names; a
                   number as a number, an empty cell as null, a bound such
                   as "<0.3162" as a string)
  --vdiv V|N=V,... the oscilloscope's volts/div of both channels or of
                   channel N (1 or 2), 0.001 to 20 in 1-2-5 steps: 0.05 or
                   1=0.05,2=0.2 (default 1); any of the four vertical
                   options adds the columns fundamental_vrms and
                   fundamental_dbv (the RMS volts at the probe tip) at the
                   end of each row; diff takes channel 1's settings
  --probe F|N=F,.. the probe factor, x1, x10, x100 or any factor > 0
  --codes-per-div C|N=C,...
                   sample codes per division at that volts/div, as a
                   calibration measured them (default 25, an assumption)
  --unit NAME      dbfs, dbv, dbu, dbm or v (taken for kalvaro-export's
                   sake; the rows hold Vrms and dBV whatever it is)
  --limits FILE    hold every measurement against the rules of FILE, one a
                   line ("#" starts a comment):
                       FIGURE <= VALUE
                       FIGURE >= VALUE
                       FIGURE within LOW..HIGH
                   FIGURE is a column of --measure, such as thd_db, snr_db
                   or fundamental_hz. A figure that is missing or invalid
                   fails its rule; a bound passes only when it proves the
                   rule; a value with a 95 % interval (the intervals
                   column) only when the whole interval does. Each failing
                   rule is printed on standard error,
                   after the record's file (with --out) or its number.
  --report FILE    FILE (a PDF, not there yet): a page of the run for its
                   file: the port, the mode, the window, the summary of the
                   figures (mean and 95 % interval), each limit with its
                   outcome (pass, or how many measurements failed it) and
                   the verdict (PASS, FAIL, or FAULT with its reason). Set
                   at 9 points or more, on A4 (Letter where the locale
                   measures in inches); written at the end of the run.
  --waterfall FILE FILE (a PNG, not there yet): the run's last 1,000 records
                   as a waterfall, as kalvaro-export --waterfall draws files:
                   a line a record (the sound spectrum in dBFS of channel 1,
                   of channel 2 with --mode ch2, of CH1 - 2 with --mode diff,
                   under --window), the newest at the top, named by its
                   number and time, over 0 to -60 dBFS; written at the end
                   of the run, also after a fault or a stop signal, when a
                   record came in.

Running:
  -h, --help       this text

Progress is shown on standard error while it is a terminal. SIGINT (Ctrl-C)
or SIGTERM ends the run after the exchange in hand, whose closing command is
still sent; the files and rows of the records so far are complete. A second
signal ends it at once.

Exit status:
  0    every measurement passed its limits (or no limits were given)
  1    some measurement failed a limit
  2    a fault, with one line on standard error naming it: no answer from the
       oscilloscope, an answer cut short, the oscilloscope not in digital
       mode, a port or file that cannot be used, bad options or limits file;
       names and text from outside are escaped (\n, \t, \xHH, \\)
  130  ended by SIGINT, 143 by SIGTERM (the program ends by that signal)

Examples:
  kalvaro-capture --port /dev/ttyUSB0 --count 10 --out captures/
  kalvaro-capture --mode both --measure --window blackman-harris -n 16 > figures.csv
  kalvaro-capture --measure --average 16 --limits amplifier.limits
)";
}

}  // namespace kalvaro
