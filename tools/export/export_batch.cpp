#include "export_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <tuple>
#include <unordered_set>

#include "display/frequency_label.h"
#include "display/plot_png.h"
#include "display/time_view.h"
#include "dsp/measurement_csv.h"
#include "dsp/measurement_summary.h"
#include "dsp/measurements.h"
#include "dsp/sound_csv.h"
#include "dsp/spectrum_csv.h"
#include "files/output_file.h"
#include "files/save_file.h"
#include "files/waveform_file.h"
#include "export_plot.h"
#include "export_report.h"

namespace kalvaro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The path as a key for "the same file": absolute, without "." and ".." and
// repeated slashes. Links are not followed, which would cost a look-up per
// path component; the keys are worked out on strings, as they are needed for
// every file of a batch.
class PathKeys {
 public:
  PathKeys() {
    std::error_code ec;
    cwd_ = fs::current_path(ec).string();
  }

  std::string operator()(const std::string& path) {
    // The files of a batch mostly share their folder: its key is kept.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Normal(path);
    const std::string_view dir = slash == std::string::npos ? std::string_view(".")
                                 : slash == 0               ? std::string_view("/")
                                              : std::string_view(path).substr(0, slash);
    if (dir != dir_) {
      dir_ = dir;
      dirKey_ = Normal(dir_);
      if (dirKey_ != "/") dirKey_ += '/';
    }
    std::string key = dirKey_;
    key += name;
    return key;
  }

 private:
  std::string Normal(std::string_view path) const {
    std::vector<std::string_view> parts;
    auto add = [&](std::string_view text) {
      std::size_t begin = 0;
      while (begin <= text.size()) {
        std::size_t end = text.find('/', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(begin, end - begin);
        if (part == "..") {
          if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
          parts.push_back(part);
        }
        begin = end + 1;
      }
    };
    if (!path.starts_with('/')) add(cwd_);
    add(path);
    std::string key;
    for (const std::string_view part : parts) {
      key += '/';
      key += part;
    }
    return key.empty() ? "/" : key;
  }

  std::string cwd_;
  std::string dir_;
  std::string dirKey_;
};

// FOLDER/NAME without its extension: "a/b.hmg" -> "a/b", ".x" stays ".x".
std::string OutputBase(const std::string& input, const std::string& outDir) {
  const std::size_t slash = input.rfind('/');
  const std::size_t nameBegin = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = input.rfind('.');
  if (dot == std::string::npos || dot <= nameBegin) dot = input.size();
  const std::string stem = input.substr(nameBegin, dot - nameBegin);
  if (outDir.empty()) return input.substr(0, nameBegin) + stem;
  return outDir + (outDir.ends_with('/') ? "" : "/") + stem;
}

// Splits "a/b/c" into "a/b" and "c"; the folder of "c" is ".", of "/c" "/".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The names in each output folder as the batch starts, read once a folder: a
// look-up per output would mostly search a folder for a name that is not
// there, which costs the file system a folder search each time.
class ExistingNames {
 public:
  // False only when the folder was listed and `path` was not in it.
  bool MayExist(const std::string& path) {
    auto [dir, name] = SplitPath(path);
    auto [it, fresh] = folders_.try_emplace(std::move(dir));
    if (fresh) it->second = List(it->first);
    return !it->second || it->second->contains(name);
  }

 private:
  static std::optional<std::unordered_set<std::string>> List(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::unordered_set<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(d);
      if (entry == nullptr) break;
      names.insert(entry->d_name);
    }
    const bool complete = errno == 0;
    ::closedir(d);
    if (!complete) return std::nullopt;
    return names;
  }

  std::unordered_map<std::string, std::optional<std::unordered_set<std::string>>> folders_;
};

std::string ErrorText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

bool IsWaveformName(std::string_view name) {
  static constexpr std::string_view ext = ".hmg";
  if (name.size() <= ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - ext.size(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// The *.hmg files of a folder, sorted by name; an error text when it cannot be
// listed or holds none.
std::vector<std::string> ListFolder(const std::string& folder, std::string& error) {
  std::vector<std::string> files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = "Could not list the folder " + Quoted(folder) + ": " + ErrorText(errno);
    return files;
  }
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (!IsWaveformName(entry->d_name)) continue;
    std::string path = prefix + entry->d_name;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      isDir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isDir) files.push_back(std::move(path));
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) {
    error = "Could not list the folder " + Quoted(folder) + ": " + ErrorText(err);
    return {};
  }
  if (files.empty()) error = "The folder " + Quoted(folder) + " holds no waveform files (*.hmg)";
  std::sort(files.begin(), files.end());
  return files;
}

int ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// What happened to one item; printed in input order.
struct ItemOutcome {
  std::vector<std::string> Messages;
  std::string Rows;  // --measure: the file's CSV rows
  std::shared_ptr<ReportContent> Report;  // --report: the file's page
  std::shared_ptr<WaterfallLine> Line;    // --waterfall: the file's line
  std::shared_ptr<TimeTrace> Trace;       // --time: the file's samples
  bool Failed = false;
};

// Keeps the messages in input order and the progress line out of their way.
class Reporter {
 public:
  // With `table`, the rows go through it (its _ci95 columns, its summary).
  Reporter(std::FILE* err, std::FILE* rows, bool progress, std::size_t total,
           MeasureTable* table = nullptr)
      : err_(err),
        rows_(rows),
        table_(table),
        progress_(progress && total > 1),
        outcomes_(total),
        done_(total, false),
        start_(Clock::now()) {}

  void Finish(std::size_t index, ItemOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_[index] = std::move(outcome);
    done_[index] = true;
    ++finished_;
    while (printed_ < done_.size() && done_[printed_]) {
      ItemOutcome& o = outcomes_[printed_];
      if (o.Failed) ++failed_;
      if (o.Report) reports_.push_back(std::move(*o.Report));
      if (o.Line) lines_.push_back(std::move(*o.Line));
      if (o.Trace) traces_.push_back(std::move(*o.Trace));
      if (!o.Rows.empty()) {
        if (table_ != nullptr) o.Rows = JoinCsvFields(table_->Add(o.Rows));
        std::fputs(o.Rows.c_str(), rows_);
        std::fflush(rows_);
      }
      if (!o.Messages.empty()) {
        ClearProgress();
        for (const std::string& m : o.Messages)
          std::fprintf(err_, "kalvaro-export: %s\n", m.c_str());
      }
      o = {};
      ++printed_;
    }
    if (finished_ == done_.size()) changed_.notify_all();
  }

  // Waits until every item is finished or `stop` is set, redrawing the
  // progress line now and then.
  void Wait(const std::atomic<int>& stop, std::size_t workers) {
    std::unique_lock lock(mutex_);
    while (finished_ < done_.size() && !(stop.load() != 0 && idle_ == workers)) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      if (progress_ && Clock::now() - start_ > std::chrono::milliseconds(500)) {
        const std::string line = "kalvaro-export: " + std::to_string(finished_) + " of " +
                                 std::to_string(done_.size()) + " files";
        std::fprintf(err_, "\r%-*s", static_cast<int>(shown_), line.c_str());
        std::fflush(err_);
        shown_ = std::max(shown_, line.size());
      }
    }
    ClearProgress();
  }

  void WorkerIdle() {
    std::lock_guard lock(mutex_);
    ++idle_;
    changed_.notify_all();
  }

  int Finished() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(finished_);
  }
  int Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  // --report: the pages of the files done, in input order.
  std::vector<ReportContent> TakeReports() {
    std::lock_guard lock(mutex_);
    return std::move(reports_);
  }
  // --time: the samples of the files done, in input order.
  std::vector<TimeTrace> TakeTraces() {
    std::lock_guard lock(mutex_);
    return std::move(traces_);
  }
  // --waterfall: the lines of the files done, in input order.
  std::vector<WaterfallLine> TakeLines() {
    std::lock_guard lock(mutex_);
    return std::move(lines_);
  }

 private:
  void ClearProgress() {
    if (shown_ == 0) return;
    std::fprintf(err_, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(err_);
    shown_ = 0;
  }

  std::FILE* err_;
  std::FILE* rows_;
  MeasureTable* table_;
  bool progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ItemOutcome> outcomes_;
  std::vector<bool> done_;
  std::size_t printed_ = 0;
  std::size_t finished_ = 0;
  std::size_t idle_ = 0;
  int failed_ = 0;
  std::vector<ReportContent> reports_;
  std::vector<WaterfallLine> lines_;
  std::vector<TimeTrace> traces_;
  std::size_t shown_ = 0;
  Clock::time_point start_;
};

// Reads a waveform file as "Load" does (LoadWaveformFile), with the library's
// decoding and messages, but opens it without waiting, so that a pipe or a
// device named as a file is refused at once instead of holding the batch up.
FileResult ReadWaveform(const std::string& path, SampleRecord& record) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return {FileStatus::CannotOpen, "Could not open " + Quoted(path) + ": " + ErrorText(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    return {FileStatus::CannotOpen,
            Quoted(path) + (folder ? " is a folder" : " is not a regular file")};
  }
  // A waveform file holds exactly 2049 bytes: a longer one is some other file
  // (or a waveform with something after it), and its first bytes are no figure
  // to report as a success.
  if (st.st_size > static_cast<off_t>(WaveformFileSize)) {
    ::close(fd);
    return {FileStatus::Failed, Quoted(path) + " is not a waveform file: it holds " +
                                    std::to_string(st.st_size) + " bytes, a waveform file holds " +
                                    std::to_string(WaveformFileSize) + "."};
  }
  WaveformBytes bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return {FileStatus::Failed, "Could not read " + Quoted(path) + ": " + ErrorText(err)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return DecodeWaveform(std::span(bytes.data(), got), path, record);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// One worker's tools: its own analysis, plot and buffers, shared with no
// other thread.
class Worker {
 public:
  Worker(const ExportOptions& options, const QString& separator, DurableCalls& calls)
      : options_(options),
        settings_(options.Settings),
        pipeline_(std::make_unique<AnalysisPipeline>(
            AnalysisSettings{.Window = options.Settings.WindowOrHann()})),
        plot_(options.Settings, separator),
        batch_(calls) {}

  ItemOutcome Export(const BatchItem& item) {
    ItemOutcome out;
    auto fail = [&](std::string message) {
      out.Messages.push_back(std::move(message));
      out.Failed = true;
      return out;
    };
    if (!item.Error.empty()) return fail(item.Error);

    bool wantPng = options_.Png;
    bool wantCsv = options_.Csv;
    if (!options_.Force) {
      // Saves the analysis when nothing is to be written; the writing below
      // still refuses a name that is taken meanwhile.
      if (wantPng && item.PngMayExist && Exists(item.PngPath)) {
        out.Messages.push_back(Quoted(item.PngPath) +
                               " exists; not replaced (--force replaces it)");
        wantPng = false;
      }
      if (wantCsv && item.CsvMayExist && Exists(item.CsvPath)) {
        out.Messages.push_back(Quoted(item.CsvPath) +
                               " exists; not replaced (--force replaces it)");
        wantCsv = false;
      }
      if (!wantPng && !wantCsv && !options_.Measure && !WantReport() &&
          options_.Waterfall.empty() && options_.Time.empty()) {
        return out;
      }
    }

    const FileResult read = ReadWaveform(item.Input, record_);
    if (!read.ok()) return fail(read.message);
    const std::uint8_t code = record_.TimebaseCode;

    // "Load" analyses channel 1; each file on its own, and only as far as the
    // outputs asked for need.
    const AnalysisNeeds needs{
        .Linear = (wantPng && !settings_.Db) || (wantCsv && !settings_.SoundColumns()) ||
                  (WantReport() && !settings_.Db),
        .Sound = (wantPng && settings_.Db) || (wantCsv && settings_.SoundColumns()) ||
                 (WantReport() && settings_.Db) || !options_.Waterfall.empty(),
        .Figures = options_.Measure || WantReport()};
    // No file's figures depend on another's (spectra are made afresh anyway).
    if (needs.Figures) pipeline_->Clear();
    pipeline_->Analyse(record_,
                       {.Mode = ChannelMode::Ch1, .Needs = needs, .Options = settings_.Options});

    if (wantPng) {
      plot_.Draw(record_, *pipeline_);
      const QByteArray& png = png_.Encode(plot_.Image());
      if (png.isEmpty()) {
        fail("Could not write " + Quoted(item.PngPath) + ": the PNG could not be encoded");
      } else {
        Write(item.PngPath, std::span<const char>(png.constData(), png.size()), out);
      }
    }
    if (!options_.Time.empty()) {
      out.Trace = std::make_shared<TimeTrace>();
      out.Trace->Name = QString::fromStdString(item.Input);
      out.Trace->BinWidth = record_.BinWidth();
      std::copy_n(record_.Samples1.begin(), SampleCount, out.Trace->Codes.begin());
    }
    if (!options_.Waterfall.empty()) {
      out.Line = std::make_shared<WaterfallLine>(
          WaterfallLineOf(item.Input, record_, *pipeline_, settings_));
    }
    if (WantReport()) {
      out.Report = std::make_shared<ReportContent>(
          FileReport(item.Input, record_, *pipeline_, settings_));
    }
    if (options_.Measure) {
      out.Rows = MeasureCsvRow(item.Input, "ch1", code, Analysis1().Figures(),
                               settings_.Volts ? &options_.Vertical[0] : nullptr);
    }
    if (wantCsv && settings_.SoundColumns()) {
      const std::string csv = FormatSoundCsv(SoundSetup(code));
      Write(item.CsvPath, std::span<const char>(csv.data(), csv.size()), out);
    } else if (wantCsv) {
      Write(item.CsvPath, csv_->Format(pipeline_->Linear(AnalysedChannel::Ch1), record_.BinWidth()),
            out);
    }
    return out;
  }

 private:
  // A page a file: --report without --summary (which makes one page of all).
  bool WantReport() const { return !options_.Report.empty() && !options_.Summary; }
  const ChannelAnalysis& Analysis1() const { return pipeline_->Channel(AnalysedChannel::Ch1); }

  // What the window's "Export spectrum..." writes after "Load" of the file.
  SoundCsvSetup SoundSetup(std::uint8_t code) const {
    SoundCsvSetup setup;
    setup.Window = settings_.WindowOrHann();
    setup.Options = settings_.Options;
    setup.TimebaseCode = code;
    setup.BinWidth = record_.BinWidth();
    setup.View = settings_.Db ? "dB, 10 dB/div" : "linear";
    setup.Channels.push_back(
        {"ch1", &Analysis1().Record(), settings_.Volts ? &options_.Vertical[0] : nullptr});
    std::tie(setup.FirstBin, setup.LastBin) = settings_.SpanBins(record_.BinWidth());
    setup.Unit = options_.Unit;
    return setup;
  }

  // Writes the output's temporary file; it takes its name when the batch is
  // committed, made durable with all the others.
  void Write(const std::string& path, std::span<const char> bytes, ItemOutcome& out) {
    const SaveOutcome added = batch_.Add(path, bytes, options_.Force);
    if (added.ok) {
      staged_.push_back({index_, path});
      return;
    }
    if (added.exists) {
      out.Messages.push_back(Quoted(path) + " exists; not replaced (--force replaces it)");
      return;
    }
    out.Messages.push_back("Could not write " + Quoted(path) + ": " + added.reason);
    out.Failed = true;
  }

 public:
  // The item Export works on, for the outputs it stages.
  void SetItem(std::size_t index) { index_ = index; }
  SaveBatch& Batch() { return batch_; }
  std::vector<std::pair<std::size_t, std::string>>& Staged() { return staged_; }

 private:
  std::vector<std::pair<std::size_t, std::string>> staged_;  // item, output, as added
  std::size_t index_ = 0;

  const ExportOptions& options_;
  const ExportSettings& settings_;
  std::unique_ptr<AnalysisPipeline> pipeline_;
  ExportPlot plot_;
  SampleRecord record_;
  PlotPngEncoder png_;
  std::unique_ptr<SpectrumCsvWriter> csv_ = std::make_unique<SpectrumCsvWriter>();
  SaveBatch batch_;
};

}  // namespace

std::vector<BatchItem> ExpandInputs(const std::vector<std::string>& inputs) {
  std::vector<BatchItem> items;
  PathKeys Key;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string path) {
    if (seen.insert(Key(path)).second) items.push_back({std::move(path), {}, {}, {}});
  };
  for (const std::string& input : inputs) {
    struct stat st {};
    if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string error;
      std::vector<std::string> files = ListFolder(input, error);
      if (!error.empty()) items.push_back({input, error, {}, {}});
      for (std::string& f : files) add(std::move(f));
    } else {
      add(input);
    }
  }
  return items;
}

void PlanOutputs(std::vector<BatchItem>& items, const ExportOptions& options) {
  PathKeys Key;
  std::unordered_set<std::string> inputs;
  for (const BatchItem& item : items) {
    if (item.Error.empty()) inputs.insert(Key(item.Input));
  }
  std::unordered_map<std::string, std::size_t> outputs;  // output -> item writing it
  ExistingNames existing;
  for (std::size_t i = 0; i < items.size(); ++i) {
    BatchItem& item = items[i];
    if (!item.Error.empty()) continue;
    const std::string base = OutputBase(item.Input, options.OutDir);
    item.PngPath = base + ".png";
    item.CsvPath = base + ".csv";

    std::vector<std::pair<std::string, std::string>> wanted;  // key, path
    if (options.Png) wanted.emplace_back(Key(item.PngPath), item.PngPath);
    if (options.Csv) wanted.emplace_back(Key(item.CsvPath), item.CsvPath);
    for (const auto& [key, path] : wanted) {
      if (inputs.contains(key)) {
        item.Error = Quoted(item.Input) + " would write " + Quoted(path) +
                     ", which is an input; not exported";
      } else if (const auto out = outputs.find(key); out != outputs.end()) {
        item.Error = Quoted(item.Input) + " would write " + Quoted(path) + ", as " +
                     Quoted(items[out->second].Input) + " does; not exported";
      }
      if (!item.Error.empty()) break;
    }
    if (item.Error.empty()) {
      for (const auto& [key, path] : wanted) outputs.emplace(key, i);
      if (!options.Force) {
        item.PngMayExist = !options.Png || existing.MayExist(item.PngPath);
        item.CsvMayExist = !options.Csv || existing.MayExist(item.CsvPath);
      }
    }
  }
}

namespace {

// --report: the pages (a file each, or the summary's one) as a PDF, saved as
// any output is; false (with the message) when it could not be written.
bool WriteReport(const ExportOptions& options, const MeasureTable& table,
                 std::vector<ReportContent> pages, int files, std::FILE* err) {
  if (!options.Force && Exists(options.Report)) {
    std::fprintf(err, "kalvaro-export: %s exists; not replaced (--force replaces it)\n",
                 Quoted(options.Report).c_str());
    return true;
  }
  if (options.Summary) pages = {SummaryReport(table, files, options.Settings)};
  if (pages.empty()) {
    std::fprintf(err, "kalvaro-export: %s not written: no file could be analysed\n",
                 Quoted(options.Report).c_str());
    return false;
  }
  const QByteArray pdf = ReportPdf(pages);
  if (pdf.isEmpty()) {
    std::fprintf(err, "kalvaro-export: Could not write %s: the report could not be laid out\n",
                 Quoted(options.Report).c_str());
    return false;
  }
  const SaveOutcome saved =
      SaveFile(options.Report, pdf.constData(), static_cast<std::size_t>(pdf.size()));
  if (!saved.ok) {
    std::fprintf(err, "kalvaro-export: Could not write %s: %s\n", Quoted(options.Report).c_str(),
                 saved.reason.c_str());
    return false;
  }
  return true;
}

// --waterfall and --time: a picture of every file, saved as any output is;
// false (with the message) when it could not be written.
bool WritePicture(const ExportOptions& options, const std::string& path, bool anyFile,
                  const std::function<QImage()>& draw, std::FILE* err) {
  if (!options.Force && Exists(path)) {
    std::fprintf(err, "kalvaro-export: %s exists; not replaced (--force replaces it)\n",
                 Quoted(path).c_str());
    return true;
  }
  if (!anyFile) {
    std::fprintf(err, "kalvaro-export: %s not written: no file could be analysed\n",
                 Quoted(path).c_str());
    return false;
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !draw().save(&buffer, "PNG") || png.isEmpty()) {
    std::fprintf(err, "kalvaro-export: Could not write %s: the PNG could not be encoded\n",
                 Quoted(path).c_str());
    return false;
  }
  const SaveOutcome saved = SaveFile(path, png.constData(), static_cast<std::size_t>(png.size()));
  if (!saved.ok) {
    std::fprintf(err, "kalvaro-export: Could not write %s: %s\n", Quoted(path).c_str(),
                 saved.reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

BatchSummary RunBatch(const ExportOptions& options, std::vector<BatchItem> items, std::FILE* err,
                      bool progress, const std::atomic<int>& stop, std::FILE* rows,
                      DurableCalls* calls) {
  BatchSummary summary;
  summary.Files = static_cast<int>(items.size());
  if (items.empty()) return summary;

  const QString separator = SystemDecimalSeparator();
  const std::size_t jobs = std::min<std::size_t>(
      items.size(), static_cast<std::size_t>(options.Jobs > 0 ? options.Jobs : ProcessorCount()));
  MeasureTable table(options.Summary, options.Settings.Volts);
  if (options.Measure) {
    std::fputs(table.CsvHeader().c_str(), rows);
    std::fflush(rows);
  }
  Reporter reporter(err, rows, progress, items.size(), options.Summary ? &table : nullptr);
  std::atomic<std::size_t> next{0};
  std::vector<char> itemFailed(items.size(), 0);
  std::vector<std::unique_ptr<Worker>> workers;
  DurableCalls& durable = calls != nullptr ? *calls : SystemCalls();
  for (std::size_t t = 0; t < jobs; ++t)
    workers.push_back(std::make_unique<Worker>(options, separator, durable));

  auto work = [&](Worker& worker) {
    for (;;) {
      if (stop.load() != 0) break;
      const std::size_t i = next.fetch_add(1);
      if (i >= items.size()) break;
      worker.SetItem(i);
      ItemOutcome outcome = worker.Export(items[i]);
      itemFailed[i] = outcome.Failed ? 1 : 0;
      reporter.Finish(i, std::move(outcome));
    }
    reporter.WorkerIdle();
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(work, std::ref(*workers[t]));
  reporter.Wait(stop, jobs);
  for (std::thread& t : threads) t.join();

  // The outputs of the whole batch made durable at once, then named: a crash
  // leaves each output old or new, and whole.
  SaveBatch batch(durable);
  std::vector<std::pair<std::size_t, std::string>> staged;
  for (const auto& worker : workers) {
    batch.Absorb(worker->Batch());
    staged.insert(staged.end(), worker->Staged().begin(), worker->Staged().end());
  }
  const auto flushStart = Clock::now();
  const std::vector<SaveOutcome> named = batch.Commit();
  if (const char* report = std::getenv("KALVARO_REPORT_FLUSH"); report != nullptr && *report == '1') {
    // For the benchmark: the time the batch took to become durable.
    std::fprintf(err, "kalvaro-export: flushing took %.6f s\n",
                 std::chrono::duration<double>(Clock::now() - flushStart).count());
  }
  int lateFailures = 0;
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (named[k].ok) continue;
    const auto& [item, path] = staged[k];
    if (named[k].exists) {
      std::fprintf(err, "kalvaro-export: %s exists; not replaced (--force replaces it)\n",
                   Quoted(path).c_str());
      continue;
    }
    std::fprintf(err, "kalvaro-export: Could not write %s: %s\n", Quoted(path).c_str(),
                 named[k].reason.c_str());
    if (itemFailed[item] == 0) ++lateFailures;
    itemFailed[item] = 1;
  }
  workers.clear();

  if (options.Summary) {
    for (const auto& fields : table.SummaryRows()) std::fputs(JoinCsvFields(fields).c_str(), rows);
    std::fflush(rows);
  }
  if (!options.Report.empty() && !WriteReport(options, table, reporter.TakeReports(),
                                               summary.Files, err)) {
    ++lateFailures;
  }
  if (!options.Waterfall.empty()) {
    const std::vector<WaterfallLine> lines = reporter.TakeLines();
    if (!WritePicture(options, options.Waterfall, !lines.empty(),
                      [&] { return WaterfallImage(lines); }, err)) {
      ++lateFailures;
    }
  }
  if (!options.Time.empty()) {
    const std::vector<TimeTrace> traces = reporter.TakeTraces();
    if (!WritePicture(options, options.Time, !traces.empty(),
                      [&] { return TimePicture(traces); }, err)) {
      ++lateFailures;
    }
  }
  summary.Done = reporter.Finished();
  summary.Failed = reporter.Failed() + lateFailures;
  summary.Interrupted = summary.Done < summary.Files;
  return summary;
}

int ExitStatus(const BatchSummary& summary) {
  return summary.Failed == 0 && !summary.Interrupted ? 0 : 1;
}

}  // namespace kalvaro
