/*
 * Turns the command line's arguments into an ExportOptions, or into nothing and one line that says
 * why, and holds the help text. One pass over the arguments stores each option as it is met, with
 * small parsers that accept a text only if they can use the whole of it. Rules that tie two
 * options together are tested after that pass, so they hold whatever order the options came in.
 * The first error found ends the parse.
 */
#include "export_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace kalvaro {
namespace {

// The same range as the track bar that ExportPlot builds. The error message and the help text
// spell out 1 to 10 by hand, so a change here has to be repeated there.
constexpr int MinPosition = 1;
constexpr int MaxPosition = 10;
constexpr int MaxJobs = 256;

// Both bounds are inclusive and the whole text has to be the number: "8x" fails because parsing
// stops before the end, " 8" and "+8" because from_chars skips neither blanks nor a plus sign, and
// a number too big for an int through its error code.
std::optional<int> ParseInt(std::string_view text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// A frequency in Hz: a plain finite number of 0 or more.
bool ParseHz(std::string_view text, double& out) {
  // from_chars reads "." as the decimal separator in every locale, but it also accepts "inf" and
  // "nan", hence the isfinite test. `out` can be overwritten even when the result is false ("-5"
  // stores -5), so a caller may use it only after true.
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  return !text.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(out) && out >= 0;
}

// A level in dB: a plain finite number, of any sign.
std::optional<double> ParseNumber(std::string_view text) {
  // Differs from ParseHz in allowing a minus sign: "-20.5" passes, while "+5" and "10dB" do not.
  double out = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(out)) return std::nullopt;
  return out;
}

}  // namespace

// `error` may be null, and it is written only on failure, so a caller has to go by the returned
// optional and not by the text.
std::optional<ExportOptions> ParseExportArgs(const std::vector<std::string>& args,
                                             std::string* error) {
  ExportOptions o;
  // --position and --manual write the same setting, so its value can't show afterwards that both
  // were given; these two flags remember it.
  bool positionGiven = false;
  bool manualGiven = false;
  bool onlyFiles = false;
  // Gathers the vertical options while the loop runs. They may come in any order and per channel,
  // so they are turned into settings only after the last argument.
  VerticalArgs vertical;
  // Returns the empty result itself, so that every error can be a single "return fail(...)".
  auto fail = [&](std::string message) -> std::optional<ExportOptions> {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as inputs. The empty test has to come before arg[0]
    // is looked at.
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      o.Inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    // "--name=value" or "--name value" for the options that take a value.
    std::string name = arg;
    // Unset means that no value was attached, which is not the same as an empty one: "--out="
    // holds an empty string, and the option then refuses it instead of taking the next argument.
    std::optional<std::string> inlineValue;
    // "-j4" becomes the name "-j" with the value "4", while a bare "-j" falls through and takes
    // the next argument. No other short option can have its value attached.
    if (arg.starts_with("-j") && arg.size() > 2) {  // -j4, as make has it
      name = "-j";
      inlineValue = arg.substr(2);
    } else if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    // Without an attached value this takes the next argument, even one that starts with "-", so
    // "--level -20:5" works. It moves the loop's index on so that the argument isn't read again as
    // an option or file; an option must therefore call it once at most.
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // For options without a value: an attached one, as in "--png=1", leaves the target alone and
    // gives false, which becomes the "takes no value" message below the chain.
    auto flag = [&](bool& target, bool v) -> bool {
      if (inlineValue) return false;
      target = v;
      return true;
    };

    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = flag(o.Help, true);
    } else if (name == "--png") {
      ok = flag(o.Png, true);
    } else if (name == "--csv") {
      ok = flag(o.Csv, true);
    } else if (name == "-f" || name == "--force") {
      ok = flag(o.Force, true);
    } else if (name == "--input-avr") {
      ok = flag(o.Settings.Options.InputAVR, true);
    } else if (name == "--no-input-avr") {
      ok = flag(o.Settings.Options.InputAVR, false);
    } else if (name == "--remove-dc") {
      ok = flag(o.Settings.Options.RemoveDC, true);
    } else if (name == "--no-remove-dc") {
      ok = flag(o.Settings.Options.RemoveDC, false);
    } else if (name == "--high-pass") {
      ok = flag(o.Settings.Options.HighPass, true);
    } else if (name == "--no-high-pass") {
      ok = flag(o.Settings.Options.HighPass, false);
    } else if (name == "--measure") {
      ok = flag(o.Measure, true);
      // The settings carry their own copy, because they are handed on without the rest of the
      // options, as to ExportPlot.
      o.Settings.Measure = o.Measure;
    } else if (name == "--summary") {
      ok = flag(o.Summary, true);
    } else if (name == "--db") {
      ok = flag(o.Settings.Db, true);
    } else if (name == "--span") {
      const auto v = value();
      // Stays empty for a missing value, a missing colon, a bad number or a start not below the
      // stop, so one message after the parsing serves all of these.
      std::optional<std::pair<double, double>> span;
      if (v && *v == "full") {
        // The infinite end is cut to the Nyquist bin later, when the bin width of a file is known.
        // ParseHz refuses "inf", so "full" is the one way to get it.
        span.emplace(0.0, std::numeric_limits<double>::infinity());
      } else if (v) {
        // "20000:60000" splits into 20000 and 60000. A second colon would stay in the stop part,
        // where ParseHz refuses it as text left over.
        const auto colon = v->find(':');
        double start = 0;
        double stop = 0;
        if (colon != std::string::npos && ParseHz(v->substr(0, colon), start) &&
            ParseHz(v->substr(colon + 1), stop) && start < stop) {
          span.emplace(start, stop);
        }
      }
      if (!span) return fail(name + " needs full or START:STOP in Hz, START below STOP");
      o.Settings.SpanHz = span;
    } else if (name == "--window") {
      const auto v = value();
      // A missing value and an unknown name both leave `kind` empty and share the message.
      const auto kind = v ? WindowByName(*v) : std::nullopt;
      if (!kind) {
        return fail(name + " needs one of: rectangular, hann, flattop, blackman-harris");
      }
      o.Settings.Window = *kind;
    } else if (name == "--level") {
      // TOP:DB, as the window keeps its level axis.
      const auto v = value();
      // No value at all is treated like a value without a colon, so both skip the parsing and
      // leave `read` false.
      const std::size_t colon = v ? v->find(':') : std::string::npos;
      // The parts read into plain numbers first: -O1 builds warned of the
      // optionals' values as maybe uninitialised.
      double top = 0;
      int db = 0;
      bool read = false;
      if (colon != std::string::npos) {
        const std::optional<double> t = ParseNumber(v->substr(0, colon));
        // A first bound only: 3 gets through here, and whether the step is accepted is up to
        // SetLevel below.
        const std::optional<int> d = ParseInt(v->substr(colon + 1), 1, 50);
        read = t.has_value() && d.has_value();
        if (read) {
          top = t.value();
          db = d.value();
        }
      }
      // A throwaway state, used so that the level passes through the same SetLevel as a view
      // state's. The tests run from left to right, so SetLevel sees only numbers that were read
      // and a top within the limits.
      ViewState state;
      if (!read || top < LowestTopDb || top > HighestTopDb || !state.SetLevel({top, db})) {
        return fail(name + " needs TOP:DB, the top level in dBFS (-150 to 60) and the dB a grid "
                           "row (1, 2, 5, 10, 20 or 50), such as 10:5");
      }
      // Read back from the state and not built from `top` and `db`, so that the settings hold what
      // SetLevel stored.
      o.Settings.Level = state.Level;
    } else if (IsVerticalOption(name)) {
      std::string message;
      // value() may be empty here; it is passed on as it is, and the text of the error comes from
      // ParseVerticalOption.
      if (!ParseVerticalOption(name, value(), vertical, message)) return fail(message);
    } else if (name == "--time") {
      const auto v = value();
      // An empty name has to be refused, because an empty string in the options means that the
      // output wasn't asked for. The same goes for --waterfall and --report.
      if (!v || v->empty()) return fail(name + " needs a file name, such as waveforms.png");
      o.Time = *v;
    } else if (name == "--waterfall") {
      const auto v = value();
      if (!v || v->empty()) return fail(name + " needs a file name, such as waterfall.png");
      o.Waterfall = *v;
    } else if (name == "--report") {
      const auto v = value();
      if (!v || v->empty()) return fail(name + " needs a file name, such as report.pdf");
      o.Report = *v;
    } else if (name == "-o" || name == "--out") {
      const auto v = value();
      // An empty OutDir means beside each input, so "--out=" is an error and not a silent return
      // to that default.
      if (!v || v->empty()) return fail(name + " needs a folder");
      o.OutDir = *v;
    } else if (name == "--position" || name == "--manual") {
      const auto v = value();
      // Shared by both options: each sets the position, and --manual also turns the amplitude
      // regulation off. If one of them is repeated, the last value counts.
      const auto n = v ? ParseInt(*v, MinPosition, MaxPosition) : std::nullopt;
      if (!n) return fail(name + " needs a track bar position from 1 to 10");
      (name == "--manual" ? manualGiven : positionGiven) = true;
      o.Settings.Position = *n;
      if (name == "--manual") o.Settings.Aar = false;
    } else if (name == "-j" || name == "--jobs") {
      const auto v = value();
      // The lower bound is 1 because 0 in Jobs stands for one thread per processor, which is what
      // leaving the option out gives.
      const auto n = v ? ParseInt(*v, 1, MaxJobs) : std::nullopt;
      if (!n) return fail(name + " needs a number of threads from 1 to " + std::to_string(MaxJobs));
      o.Jobs = *n;
    } else {
      return fail("unknown option " + arg);
    }
    // Only the options without a value can clear `ok`; those with one return their own message
    // from within the chain.
    if (!ok) return fail(name + " takes no value");
  }

  // Has to come before the checks below, or --help alone would fail for want of an output and an
  // input. A bad option beside --help is still an error, since the loop reads all arguments first.
  if (o.Help) return o;
  // Only now are all the vertical options known, so a --probe given after --vdiv counts as well.
  o.Settings.Volts = vertical.Given;
  o.Vertical = VerticalOf(vertical);
  o.Unit = vertical.Unit;
  if (positionGiven && manualGiven) {
    return fail("--position and --manual both set the position: give one of them");
  }
  // Tested here and not in the loop, so that "--summary --measure" is as good as "--measure
  // --summary"; the same holds for --span and --level with --db.
  if (o.Summary && !o.Measure) return fail("--summary needs --measure");
  if (o.Settings.SpanHz && !o.Settings.Db) return fail("--span needs --db: it is the dB view's span");
  if (o.Settings.Level && !o.Settings.Db) {
    return fail("--level needs --db: it is the dB view's level axis");
  }
  // --summary isn't in this list because it writes nothing on its own and has already been tied to
  // --measure. A new kind of output has to be added to both the condition and the message.
  if (!o.Png && !o.Csv && !o.Measure && o.Report.empty() && o.Waterfall.empty() && o.Time.empty())
    return fail(
        "nothing to write: give --png, --csv, --measure, --report, --waterfall, --time or several");
  if (o.Inputs.empty()) return fail("no waveform file or folder given");
  return o;
}

// The ranges and defaults in the text are written by hand, such as position 1..10 with default 8
// and a top level of -150 to 60, so they have to be kept in step with the parser and with the
// defaults in ExportSettings.
std::string ExportHelpText() {
  // A raw string: line breaks and quotes are printed as they stand, and the first closing
  // parenthesis directly followed by a double quote ends it, so the text must not contain that
  // pair.
  return R"(Usage: kalvaro-export [options] FILE_OR_FOLDER...

Analyses waveform files (*.hmg: the timebase code and channel 1's 2048
samples, as "File" > "Save" writes them) without a window, exactly as
"File" > "Load" does in Kalvaro: the grid for the file's timebase, the
analysis of channel 1 with the Setup options, and the trace of channel 1
with the amplitude regulation. A folder stands for the *.hmg files in it
(any letter case, not its subfolders), in name order.

Every file starts from the same fresh state, as at program start: the track
bar at position 8 (or the one given) and no markers. So what is written for
a file never depends on the files before it, nor on their order, nor on
--jobs.

Outputs (at least one):
  --png            FOO.png: the 513 x 300 plot, pixel for pixel as the window
                   shows it after "Load" of FOO.hmg (the grid labels use the
                   decimal separator of your locale, as the window does)
  --csv            FOO.csv: one row per drawn bin, 256 rows (bins 0..255),
                   after the header "bin,frequency_hz,magnitude": the bin,
                   its frequency in Hz (bin x bin width of the timebase) and
                   the folded magnitude that is drawn, before the amplitude
                   factor. "." is the decimal separator whatever the locale;
                   numbers are in their shortest exact form (17426.5, 1e-05).
  --report FILE    FILE (a PDF): the report the window's "Export report
                   (PDF)..." makes, a page per file: the plot (the dB view
                   with --db, over --span), a legend, the settings and
                   channel 1's measurements under --window. With --summary
                   one page: each figure's mean and 95 % interval over the
                   files. Set at 9 points or more, on A4 (Letter where the
                   locale measures in inches); replaced only with --force.
  --waterfall FILE FILE (a PNG): the files as a waterfall, a line a file in the
                   order given, the last at the top, labelled with its name:
                   the dBFS of channel 1's sound spectrum under --window over
                   the span (bins 0..255, or --span with --db), each of the
                   512 columns the highest level of its bins, in colours from
                   dark blue (-60 dBFS and below) to yellow (0 dBFS), with the
                   frequency axis and the colour scale. Replaced only with
                   --force.
  --time FILE      FILE (a PNG): the waveforms of the files, a panel each in
                   the order given: channel 1's 2048 codes (0..255) over
                   the time of the file's timebase, 1024 columns of two
                   samples each, joined to the sample before; a sample at 0
                   or 255 (clipped) in red. Replaced only with --force.

Where to:
  -o, --out FOLDER write the outputs into FOLDER (made if missing) instead
                   of beside each input. Outputs are named after the inputs:
                   FOO.hmg gives FOO.png and FOO.csv.
  -f, --force      replace outputs that exist. Without it an existing output
                   is left alone, with a message, and its file still counts
                   as done. An input whose output another input would also
                   write, or whose output would be an input, fails.

Analysis (the Setup menu and the amplitude controls; defaults as at start):
  --no-input-avr   "Input-AVR" off (normalisation; on by default)
  --no-remove-dc   "remove DC" off (on by default)
  --high-pass      "high pass filter" on (off by default)
  --input-avr, --remove-dc, --no-high-pass
                   the defaults, stated explicitly
  --position N     "AAR" on, regulating from track bar position N (1..10;
                   default 8)
  --manual N       "AAR" off: every trace drawn at track bar position N

The "Analysis" menu (the sound analysis: all 2048 samples, a window, true
magnitudes; 0 dBFS is a sine from 0 to 255):
  --db             the plot in the dB view, 10 dB/div from 0 to -60 dBFS
                   (the amplitude options above do not apply to it)
  --span SPAN      with --db: the span the PNG shows and the CSV rows cover,
                   "full" (0 Hz to the oscilloscope's Nyquist frequency, bin
                   1024) or START:STOP in Hz (e.g. 20000:60000): the rows are
                   the bins whose frequency lies within it; without --span,
                   bins 0..255 as the window's own span
  --level TOP:DB   with --db: the PNG's and the report's level axis, as the
                   window's is zoomed and moved: TOP the level at the top
                   edge in dBFS (-150 to 60), DB the dB a grid row (1, 2, 5,
                   10, 20 or 50), e.g. 10:5; without it 0 dBFS at the top and
                   10 dB a row
  --window NAME    the window of the sound analysis: rectangular, hann
                   (default), flattop or blackman-harris
  With --db or --window the CSV is that of "Export spectrum...": "#" comment
  lines (window, options, timebase, view), then the header
  "bin,frequency_hz,ch1_magnitude,ch1_dbfs" and 256 rows: the linear
  magnitude (1 is a full-scale sine) and the level in dBFS.

Volts (levels at the probe tip from the oscilloscope's vertical setting; any
of these adds them, and makes the CSV that of the sound analysis):
  --vdiv V|N=V,... the oscilloscope's volts/div, 0.001 to 20 in 1-2-5 steps,
                   for both channels or per channel N (1 or 2): 1=0.05,2=0.2
                   (default 1)
  --probe F|N=F,.. the probe factor: 1, 10, 100 or any factor > 0 (default 1)
  --codes-per-div C|N=C,...
                   sample codes per division at that volts/div, as measured
                   by a calibration (default 25, an assumption: the "#"
                   lines then say "default")
  --unit NAME      dbfs, dbv (default), dbu, dbm (into 50 ohm) or v (RMS)
  The CSV gains "# ch1 vertical: ..." lines and the columns ch1_dbv and,
  with --unit dbu, dbm or v, ch1_dbu, ch1_dbm or ch1_vrms; --measure gains
  the columns fundamental_vrms and fundamental_dbv at the end of each row.
  dBV is dB re 1 Vrms, dBu = dBV + 2.218, dBm (50 ohm) = dBV + 13.010.

Measurements (those of the window's measurements panel, from the same code):
  --measure        write the measurements of each file to standard output as
                   CSV: a header line, then one row per file and channel
                   (a file holds channel 1), in the order of the inputs. The
                   figures are those of the sound analysis under --window
                   (default hann): fundamental, THD, THD+N, SNR, SINAD, SFDR,
                   ENOB, for two tones the stronger intermodulation product
                   of each order (imd2_dbc, imd3_dbc), the 95 % intervals
                   of the figures given as values (intervals), the 5 highest
                   peaks and the warnings; "<" or ">" marks a figure proven
                   to lie below or above the value (harmonics not clear of
                   the noise, or beyond what 8 bits resolve), an empty cell
                   one that is missing, not
                   applicable or invalid (valid = 0: the record touches 0 or
                   255, or its tone lies too close to DC).
                   docs/measurements.md defines them.
  --summary        with --measure: a column "<figure>_ci95" beside each
                   figure, and after the files' rows one row per channel
                   whose file is "summary": each figure's mean over the
                   files and the half-width of its 95 % interval (empty
                   where it is not defined); "warnings" says how many files
                   were invalid, and "records identical: no spread to
                   estimate" when all files hold the same figures

Running:
  -j, --jobs N     analyse N files at a time (default: one per processor);
                   the outputs are the same for every N
  -h, --help       this text
  --               every argument after it is a file or folder, even one
                   that starts with "-"

An output takes its name only once it is complete, so an interrupted run
leaves no half-written output. Ctrl-C finishes the files in hand and stops;
a second Ctrl-C stops at once.

Problems with a file (missing, unreadable, not a file, not exactly 2049
bytes, an output that cannot be written) are reported on stderr, one line
naming the file, and the batch goes on. On a terminal, a progress line shows
while a batch takes longer than a moment.

Exit status: 0 every file done (outputs written or left as they were),
1 some file failed, 2 bad usage.

Examples:
  kalvaro-export --png --csv capture.hmg
  kalvaro-export --csv --out spectra/ captures/
  kalvaro-export --png --manual 6 --force --out plots/ a.hmg b.hmg
  kalvaro-export --measure --vdiv 0.05 --probe 10 --unit dbu captures/
)";
}

}  // namespace kalvaro
