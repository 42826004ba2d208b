#include "capture_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include <QBuffer>
#include <QDateTime>

#include "capture_waterfall.h"

#include "display/report_page.h"
#include "display/summary_page.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/measurement_csv.h"
#include "dsp/measurement_summary.h"
#include "dsp/measurements.h"
#include "dsp/window_function.h"
#include "files/output_file.h"
#include "files/save_file.h"
#include "files/waveform_file.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"
#include "scope/serial_error_text.h"

namespace kalvaro {
namespace {

using Clock = std::chrono::steady_clock;

// The channels of a mode that have rows: CH1 - 2 alone in "diff".
std::vector<AnalysedChannel> RowChannels(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Ch1:
      return {AnalysedChannel::Ch1};
    case ChannelMode::Ch2:
      return {AnalysedChannel::Ch2};
    case ChannelMode::Both:
      // This order is the order of the rows, and RunCapture keeps its signal runs by the same
      // index.
      return {AnalysedChannel::Ch1, AnalysedChannel::Ch2};
    case ChannelMode::Difference:
      break;
  }
  return {AnalysedChannel::Difference};
}

// The figures of one measurement: a record, or the power average of a block
// of records, of each analysed channel, from the analysis pipeline.
class RecordAnalysis {
 public:
  // Linear64 serves every average from 2 to 64; the length of a block is set by average_, not by
  // that mode.
  RecordAnalysis(WindowKind window, int average, ChannelMode mode)
      : pipeline_(AnalysisSettings{window, average > 1 ? AverageMode::Linear64 : AverageMode::Off}),
        average_(average),
        mode_(mode) {}

  // Adds a record; true once the block is complete, and then Figures() holds
  // its measurements. Each block starts the pipeline afresh, so that its
  // average holds the block's records alone; a new timebase within a block
  // starts it afresh too.
  bool Add(const SampleRecord& record) {
    if (count_ == 0) pipeline_.Clear();
    // The record in hand then counts as the first of a block. With an average of 4, a change at
    // the third record sets the count to 0 and then to 1, so three more are needed.
    if (count_ > 0 && record.BinWidth() != pipeline_.BinHz()) count_ = 0;
    // Figures alone: no linear spectra.
    pipeline_.Analyse(record, {.Mode = mode_, .Needs = {.Figures = true}});
    // The count goes back to 0 on completion, which makes the next Add clear the pipeline. With an
    // average of 1 every record completes a block.
    if (++count_ < average_) return false;
    count_ = 0;
    return true;
  }

  // To be read after Add returned true and before the next Add, which starts the pipeline afresh.
  const Measurements& Figures(AnalysedChannel channel) const {
    return pipeline_.Channel(channel).Figures();
  }
  // Records of the block begun so far.
  int Pending() const { return count_; }

 private:
  AnalysisPipeline pipeline_;
  int average_;
  ChannelMode mode_;
  int count_ = 0;
};

// Messages on standard error, with the progress line kept out of their way.
class Messages {
 public:
  // Keeps a reference, so `out` has to outlive this object.
  explicit Messages(const CaptureOutput& out) : out_(out) {}
  // Takes the progress line away on every way out of RunCapture.
  ~Messages() { ClearProgress(); }

  // Writes the text as it comes, so the caller has to escape names from outside. The text is also
  // kept, without the program's name, for Last().
  void Line(const std::string& text) {
    last_ = text;
    ClearProgress();
    const std::string line = "kalvaro-capture: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), out_.Err);
    std::fflush(out_.Err);
  }

  void Progress(const std::string& text) {
    if (!out_.Progress) return;
    const std::string line = "kalvaro-capture: " + text;
    // "\r" goes back to the start of the line, and the padding to the widest text shown so far
    // covers the rest of a longer one: after 40 characters, a text of 35 gets 5 blanks.
    std::fprintf(out_.Err, "\r%-*s", static_cast<int>(shown_), line.c_str());
    std::fflush(out_.Err);
    shown_ = std::max(shown_, line.size());
  }

  // The last line, for the report's verdict.
  const std::string& Last() const { return last_; }

 private:
  void ClearProgress() {
    // A width of 0 means that no progress is on the line, so an error stream without progress gets
    // no stray "\r" or blanks.
    if (shown_ == 0) return;
    std::fprintf(out_.Err, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(out_.Err);
    shown_ = 0;
  }

  const CaptureOutput& out_;
  std::size_t shown_ = 0;
  std::string last_;
};

// Why a record's file was not written, its name escaped.
std::string NotWritten(const std::string& name, const SaveOutcome& outcome) {
  return outcome.exists ? "\"" + EscapedText(name) + "\" exists; not replaced"
                        : "Could not write \"" + EscapedText(name) + "\": " + outcome.reason;
}

std::string Joined(const std::string& dir, const std::string& name) {
  // Without a folder the bare name is still of use: it is the "file" of the record's rows.
  if (dir.empty()) return name;
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

}  // namespace

// The number is padded to six digits but not cut: record 7 starts with "000007", record 1000000
// with all seven digits.
std::string RecordFileName(long long sequence, int channel,
                           std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch())
                      .count() %
                  1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char name[96];
  // The remainder is negative for a time before the epoch and is brought into 0..999: -250 becomes
  // 750.
  std::snprintf(name, sizeof name, "%06lld-%04d%02d%02d-%02d%02d%02d-%03d%s.hmg", sequence,
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms),
                channel == 2 ? "_ch2" : "");
  return name;
}

// Returns an empty text on success, else the reason. It finds the missing part of the path from
// the inside out, makes it from the outside in, and then tries the folder. With only "a" there,
// "a/b/c" collects c and b and makes b, then c.
std::string MakeOutputFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::path folder(dir);
  if (!folder.has_filename()) folder = folder.parent_path();  // "records/"
  // The folders not there yet, innermost first.
  std::vector<fs::path> missing;
  struct stat info {};
  // A relative path ends when its parent is empty: "records" has no folder before it to look at.
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (::stat(p.c_str(), &info) == 0) break;
    // Any other error, such as a plain file in the middle of the path, ends the call before a
    // folder is made.
    if (errno != ENOENT) return std::strerror(errno);
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::vector<fs::path> made;
  // The error number is passed by value, as rmdir may change errno. The newest folder goes first,
  // because rmdir removes only empty ones.
  const auto fail = [&made](int err) {
    for (auto p = made.rbegin(); p != made.rend(); ++p) ::rmdir(p->c_str());
    return std::string(std::strerror(err));
  };
  for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
    // A folder that appeared since the look above (EEXIST) is accepted but not noted in `made`, so
    // a later failure does not remove what this call did not make.
    if (::mkdir(p->c_str(), 0777) == 0) {
      made.push_back(*p);
    } else if (errno != EEXIST) {
      return fail(errno);
    }
  }
  if (::stat(folder.c_str(), &info) != 0) return fail(errno);
  if (!S_ISDIR(info.st_mode)) return "not a folder";
  // A file without a name tells whether the folder takes one, and vanishes
  // when closed; where the file system has none, the access rights tell.
  const int probe = ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (probe >= 0) {
    ::close(probe);
    return {};
  }
  // These three errors say that unnamed files are not supported here. Others, such as a refused
  // access or a full disk, are the folder's answer.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
  // Making a file in a folder takes both write and search rights. AT_EACCESS tests the effective
  // user, as open does; without it the real user would be tested.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fail(errno);
  return {};
}

std::string NewFileProblem(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string name = "\"" + EscapedText(path) + "\"";
  std::error_code error;
  if (fs::exists(fs::symlink_status(path, error))) return name + " exists; not replaced";
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int probe = ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (probe >= 0) {
    ::close(probe);
    return {};
  }
  if ((errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) &&
      ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    return {};
  }
  return "Could not write " + name + ": " + std::strerror(errno);
}

std::string OutputFilesProblem(const CaptureOptions& options) {
  namespace fs = std::filesystem;
  // A folder as written, without a trailing "/" or "./" steps.
  const auto folderOf = [](const fs::path& p) {
    const fs::path normal = p.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  std::error_code error;
  const bool madeByTheRun = !options.OutDir.empty() && !fs::exists(options.OutDir, error);
  for (const std::string* path : {&options.Report, &options.Waterfall}) {
    if (path->empty()) continue;
    // A file in the output folder that is yet to be made: MakeOutputFolder
    // tries that folder, and a new folder holds no file.
    if (madeByTheRun && folderOf(fs::path(*path).parent_path()) == folderOf(options.OutDir)) {
      continue;
    }
    if (std::string why = NewFileProblem(*path); !why.empty()) return why;
  }
  return {};
}

namespace {

// --report: the run's page (no plot: its summary, each limit's outcome and the
// verdict), saved as any output is; false (with the message) when it could
// not be written.
bool WriteRunReport(const CaptureOptions& options, const std::string& device, long baud,
                    const MeasureTable& table, const std::vector<LimitRule>& rules,
                    const std::vector<int>& ruleFailures, int measurements,
                    const std::string& verdict, Messages& messages) {
  ReportContent r;
  r.Title = "Kalvaro capture report";
  r.When = QDateTime::currentDateTime();
  r.Source = QString("port %1, %2 baud").arg(QString::fromStdString(device)).arg(baud);
  // Indexed by the value of ChannelMode, so the captions have to keep the order of its
  // enumerators.
  static const char* const Modes[] = {"CH 1", "CH 2", "CH1 u 2", "CH1 - 2"};
  r.Settings << QString("Mode: %1; window: %2; average of %3 records a measurement")
                    .arg(Modes[static_cast<int>(options.Mode)], InfoOf(options.Window).Caption)
                    .arg(options.Average)
             << QString("Measurements: %1").arg(measurements);
  r.Measurements = SummaryText(table);
  // ruleFailures runs parallel to rules, one count each.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const QString rule = QString::fromStdString(rules[i].Text);
    r.Limits << (ruleFailures[i] == 0
                     ? QString("%1: pass").arg(rule)
                     : QString("%1: FAIL (%2 of %3 measurements)")
                           .arg(rule)
                           .arg(ruleFailures[i])
                           .arg(measurements));
  }
  r.Limits << QString("Verdict: %1").arg(QString::fromStdString(verdict));
  const QByteArray pdf = ReportPdf({r});
  SaveOutcome saved;
  // An empty PDF is put in the form of a failed save, so that one message below serves both cases.
  if (pdf.isEmpty()) {
    saved.ok = false;
    saved.reason = "the report could not be laid out";
  } else {
    saved = SaveFile(options.Report, pdf.constData(), static_cast<std::size_t>(pdf.size()));
  }
  if (!saved.ok) {
    messages.Line("Could not write \"" + EscapedText(options.Report) + "\": " + saved.reason);
    return false;
  }
  return true;
}

// --waterfall: the lines kept, as a PNG saved as any output is; false (with
// the message) when it could not be written.
bool WriteRunWaterfall(const std::string& path, const RunWaterfall& waterfall, Messages& messages) {
  const std::string name = "\"" + EscapedText(path) + "\"";
  if (waterfall.Lines() == 0) {
    messages.Line(name + " not written: no record came in");
    return false;
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !waterfall.Picture().save(&buffer, "PNG") ||
      png.isEmpty()) {
    messages.Line("Could not write " + name + ": the PNG could not be encoded");
    return false;
  }
  const SaveOutcome saved = SaveFile(path, png.constData(), static_cast<std::size_t>(png.size()));
  if (!saved.ok) {
    messages.Line("Could not write " + name + ": " + saved.reason);
    return false;
  }
  return true;
}

// A line's name: the record's number and the local time it came in.
QString LineName(long long sequence, std::chrono::system_clock::time_point time) {
  return QString("record %1, %2").arg(sequence).arg(LineTimeText(time));
}

}  // namespace

int RunCapture(const CaptureOptions& options, const std::vector<LimitRule>& rules, SerialLink& port,
               const std::string& device, long baud, const CaptureOutput& out,
               const std::atomic<int>& stop) {
  Messages messages(out);
  const int channels = FetchedChannels(options.Mode);
  const std::vector<AnalysedChannel> rowChannels = RowChannels(options.Mode);
  const bool measuring = options.Measure || !rules.empty() || !options.Report.empty();
  if (const std::string why = OutputFilesProblem(options); !why.empty()) {
    messages.Line(why);
    return ExitFault;
  }
  // The waterfall's own analysis: each record's sound spectrum alone, of the
  // first channel with rows.
  std::optional<RunWaterfall> waterfall;
  std::optional<AnalysisPipeline> sound;
  if (!options.Waterfall.empty()) {
    waterfall.emplace();
    sound.emplace(AnalysisSettings{options.Window, AverageMode::Off});
  }
  std::vector<int> ruleFailures(rules.size(), 0);
  int measurements = 0;
  const int perMeasurement = measuring ? options.Average : 1;
  const long long records =
      options.Duration ? -1 : static_cast<long long>(options.Count) * options.Average;

  const bool volts = options.Vertical.Given;
  const std::array<VerticalSettings, 2> vertical = VerticalOf(options.Vertical);
  // The summary is given per segment of one signal (SignalRun) of each channel.
  MeasureTable table(true, volts);
  std::vector<SignalRun> signalRuns(rowChannels.size());
  std::optional<RecordAnalysis> analysis;
  if (measuring) analysis.emplace(options.Window, perMeasurement, options.Mode);
  auto print = [&](const std::vector<std::string>& fields) {
    const std::string text =
        options.Format == RowFormat::Json ? table.JsonLine(fields) : JoinCsvFields(fields);
    std::fputs(text.c_str(), out.Rows);
    std::fflush(out.Rows);
  };
  if (options.Measure && options.Format == RowFormat::Csv) {
    std::fputs(table.CsvHeader().c_str(), out.Rows);
    std::fflush(out.Rows);
  }

  SampleRecord record;
  ScopeStatus status{};
  bool failed = false;
  bool fault = false;
  long long taken = 0;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  while (stop.load() == 0) {
    if (records >= 0 && taken >= records) break;
    // The duration ends the run between measurements, never within one.
    if (options.Duration && (!analysis || analysis->Pending() == 0) &&
        elapsed() >= *options.Duration) {
      break;
    }
    if (options.Duration) {
      messages.Progress("record " + std::to_string(taken + 1) + ", " +
                        std::to_string(static_cast<int>(elapsed())) + " of " +
                        std::to_string(static_cast<int>(std::ceil(*options.Duration))) + " s");
    } else {
      messages.Progress("record " + std::to_string(taken + 1) + " of " + std::to_string(records));
    }

    HamegResult result = HamegResult::Ok;
    WakeUpAnswer wakeUp;
    try {
      result = FetchRecord(port, channels, device, record, status, &wakeUp);
    } catch (const EComPort& e) {
      messages.Line(SerialErrorText(e));
      fault = true;
      break;
    }
    if (result == HamegResult::NoAnswer) {
      messages.Line(
          wakeUp.Count == 0
              ? NoAnswerHelpText(device, baud)
              : WrongAnswerText(device, baud, std::span(wakeUp.Bytes.data(), wakeUp.Count)));
      fault = true;
      break;
    }
    if (result == HamegResult::Incomplete) {
      messages.Line("record " + std::to_string(taken + 1) +
                    ": the oscilloscope's answer was cut short on " + EscapedText(device));
      fault = true;
      break;
    }
    if ((status[ModeByte] & DigitalModeBit) == 0) {
      messages.Line("the oscilloscope is not in digital (storage) mode; switch it to digital mode");
      fault = true;
      break;
    }
    ++taken;
    const auto now = std::chrono::system_clock::now();
    const std::uint8_t code = record.TimebaseCode;

    // A record's files all or none: both channels' files are written before
    // either takes its name, and a failure of one takes the other away.
    std::string names[3];
    SaveBatch files;
    std::vector<int> staged;
    for (const int channel : {1, 2}) {
      if (!record.Has(channel)) continue;
      names[channel] = Joined(options.OutDir, RecordFileName(taken, channel, now));
      if (options.OutDir.empty()) continue;
      const WaveformBytes bytes = EncodeWaveform(code, record.Samples(channel));
      const SaveOutcome added = files.Add(
          names[channel],
          std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          false);
      if (!added.ok) {
        messages.Line(NotWritten(names[channel], added));
        fault = true;
        break;
      }
      staged.push_back(channel);
    }
    if (fault) break;  // the batch takes what it wrote away
    const std::vector<SaveOutcome> named = files.Commit(/*allOrNone=*/true, /*wholeFileSystem=*/false);
    for (std::size_t k = 0; k < named.size() && !fault; ++k) {
      if (named[k].ok || named[k].reason == TakenBackReason) continue;
      messages.Line(NotWritten(names[staged[k]], named[k]));
      fault = true;
    }
    if (fault) break;

    if (waterfall) {
      sound->Analyse(record, {.Mode = options.Mode, .Needs = {.Sound = true}});
      waterfall->Add(sound->Channel(rowChannels.front()).Record(), record.BinWidth(),
                     LineName(taken, now));
    }
    if (!analysis) continue;
    if (!analysis->Add(record)) continue;
    // A failed rule names the record's file where one was written, else the
    // record (or the records averaged).
    const std::string records =
        perMeasurement == 1 ? "record " + std::to_string(taken)
                            : "records " + std::to_string(taken - perMeasurement + 1) + " to " +
                                  std::to_string(taken);
    for (std::size_t r = 0; r < rowChannels.size(); ++r) {
      const AnalysedChannel channel = rowChannels[r];
      const bool ch2 = channel == AnalysedChannel::Ch2;
      const std::string& file = names[ch2 ? 2 : 1];
      const std::string what = options.OutDir.empty() ? records : EscapedText(file);
      const VerticalSettings* settings = volts ? &vertical[ch2 ? 1 : 0] : nullptr;
      const Measurements& figures = analysis->Figures(channel);
      // Another signal ends the channel's segment: its summary comes now.
      if (const SignalChange change = signalRuns[r].ChangeBy(figures)) {
        if (options.Measure) print(table.SummaryRow(ChannelName(channel)));
        table.StartSegment(ChannelName(channel), SignalChangeText(change));
        signalRuns[r].Clear();
      }
      signalRuns[r].Add(figures);
      const std::vector<std::string> fields =
          table.Add(MeasureCsvRow(file, ChannelName(channel), code, figures, settings));
      if (options.Measure) print(fields);
      for (const std::string& why : FailedRules(rules, table, fields)) {
        messages.Line(what + " " + ChannelName(channel) + ": " + EscapedText(why));
        failed = true;
      }
      ++measurements;
      for (std::size_t i = 0; i < rules.size() && !options.Report.empty(); ++i) {
        if (!FailedRules({rules[i]}, table, fields).empty()) ++ruleFailures[i];
      }
    }
  }

  if (options.Measure) {
    for (const auto& summary : table.SummaryRows()) print(summary);
  }
  const int outcome = fault ? ExitFault : failed ? ExitLimitFailed : ExitPassed;
  bool written = true;
  if (!options.Report.empty()) {
    const std::string verdict = outcome == ExitPassed        ? "PASS"
                                : outcome == ExitLimitFailed ? "FAIL"
                                                             : "FAULT: " + messages.Last();
    written = WriteRunReport(options, device, baud, table, rules, ruleFailures, measurements,
                             verdict, messages);
  }
  // A fault before the first record has said why there is no waterfall.
  if (waterfall && (waterfall->Lines() > 0 || !fault)) {
    written = WriteRunWaterfall(options.Waterfall, *waterfall, messages) && written;
  }
  return written ? outcome : ExitFault;
}

}  // namespace kalvaro
