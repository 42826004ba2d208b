#include "export_batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "display/frequency_label.h"
#include "files/waveform_file.h"
#include "load_road.h"
#include "output_file.h"
#include "spectrum_csv.h"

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
  std::string operator()(const std::string& path) const {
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

 private:
  std::string cwd_;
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

bool IsWaveformName(const std::string& name) {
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
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsWaveformName(name)) continue;
    std::error_code typeEc;
    if (it->is_directory(typeEc)) continue;
    files.push_back(it->path().string());
  }
  if (ec) {
    error = "Could not list the folder " + Quoted(folder) + ": " + ec.message();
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
  bool Failed = false;
};

// Keeps the messages in input order and the progress line out of their way.
class Reporter {
 public:
  Reporter(std::FILE* err, bool progress, std::size_t total)
      : err_(err),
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

 private:
  void ClearProgress() {
    if (shown_ == 0) return;
    std::fprintf(err_, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(err_);
    shown_ = 0;
  }

  std::FILE* err_;
  bool progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ItemOutcome> outcomes_;
  std::vector<bool> done_;
  std::size_t printed_ = 0;
  std::size_t finished_ = 0;
  std::size_t idle_ = 0;
  int failed_ = 0;
  std::size_t shown_ = 0;
  Clock::time_point start_;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// One worker's tools: its own road and buffers, shared with no other thread.
class Worker {
 public:
  Worker(const ExportOptions& options, const QString& separator)
      : options_(options), road_(options.Road, separator) {}

  ItemOutcome Export(const BatchItem& item) {
    ItemOutcome out;
    auto fail = [&](std::string message) {
      out.Messages.push_back(std::move(message));
      out.Failed = true;
      return out;
    };
    if (!item.Error.empty()) return fail(item.Error);

    // Only a regular file is opened: opening a pipe or a device could wait
    // for ever.
    struct stat st {};
    if (::stat(item.Input.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return fail(Quoted(item.Input) +
                  (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file"));
    }

    bool wantPng = options_.Png;
    bool wantCsv = options_.Csv;
    if (!options_.Force) {
      // Saves the analysis when nothing is to be written; the rename below
      // still refuses to replace a file that appears meanwhile.
      if (wantPng && Exists(item.PngPath)) {
        out.Messages.push_back(Quoted(item.PngPath) +
                               " exists; not replaced (--force replaces it)");
        wantPng = false;
      }
      if (wantCsv && Exists(item.CsvPath)) {
        out.Messages.push_back(Quoted(item.CsvPath) +
                               " exists; not replaced (--force replaces it)");
        wantCsv = false;
      }
      if (!wantPng && !wantCsv) return out;
    }

    std::uint8_t code = 0;
    const FileResult read = LoadWaveformFile(item.Input, code, samples_);
    if (!read.ok()) return fail(read.message);

    if (wantPng) {
      road_.Load(code, samples_);
    } else {
      road_.LoadSpectrum(code, samples_);
    }
    if (wantPng) {
      png_.clear();
      QBuffer buffer(&png_);
      buffer.open(QIODevice::WriteOnly);
      if (!road_.Image().save(&buffer, "PNG")) {
        fail("Could not write " + Quoted(item.PngPath) + ": the PNG could not be encoded");
      } else {
        Write(item.PngPath, std::span<const char>(png_.constData(), png_.size()), out);
      }
    }
    if (wantCsv) {
      Write(item.CsvPath, FormatSpectrumCsv(road_.Spectrum1(), road_.BinWidth(), csv_), out);
    }
    return out;
  }

 private:
  void Write(const std::string& path, std::span<const char> bytes, ItemOutcome& out) {
    WriteResult r = WriteOutputFile(path, bytes, options_.Force);
    if (r.outcome == WriteOutcome::Written) return;
    out.Messages.push_back(std::move(r.message));
    if (r.outcome == WriteOutcome::Failed) out.Failed = true;
  }

  const ExportOptions& options_;
  LoadRoad road_;
  SampleBlock samples_{};
  QByteArray png_;
  SpectrumCsvBuffer csv_;
};

}  // namespace

std::vector<BatchItem> ExpandInputs(const std::vector<std::string>& inputs) {
  std::vector<BatchItem> items;
  const PathKeys Key;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    if (seen.insert(Key(path)).second) items.push_back({path, {}, {}, {}});
  };
  for (const std::string& input : inputs) {
    struct stat st {};
    if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string error;
      const std::vector<std::string> files = ListFolder(input, error);
      if (!error.empty()) items.push_back({input, error, {}, {}});
      for (const std::string& f : files) add(f);
    } else {
      add(input);
    }
  }
  return items;
}

void PlanOutputs(std::vector<BatchItem>& items, const ExportOptions& options) {
  const PathKeys Key;
  std::set<std::string> inputs;
  for (const BatchItem& item : items) {
    if (item.Error.empty()) inputs.insert(Key(item.Input));
  }
  std::unordered_map<std::string, std::size_t> outputs;  // output -> item writing it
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
    }
  }
}

BatchSummary RunBatch(const ExportOptions& options, std::vector<BatchItem> items, std::FILE* err,
                      bool progress, const std::atomic<int>& stop) {
  BatchSummary summary;
  summary.Files = static_cast<int>(items.size());
  if (items.empty()) return summary;

  const QString separator = SystemDecimalSeparator();
  const std::size_t jobs = std::min<std::size_t>(
      items.size(), static_cast<std::size_t>(options.Jobs > 0 ? options.Jobs : ProcessorCount()));
  Reporter reporter(err, progress, items.size());
  std::atomic<std::size_t> next{0};

  auto work = [&] {
    Worker worker(options, separator);
    for (;;) {
      if (stop.load() != 0) break;
      const std::size_t i = next.fetch_add(1);
      if (i >= items.size()) break;
      reporter.Finish(i, worker.Export(items[i]));
    }
    reporter.WorkerIdle();
  };

  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(work);
  reporter.Wait(stop, jobs);
  for (std::thread& t : threads) t.join();

  summary.Done = reporter.Finished();
  summary.Failed = reporter.Failed();
  summary.Interrupted = summary.Done < summary.Files;
  return summary;
}

int ExitStatus(const BatchSummary& summary) {
  return summary.Failed == 0 && !summary.Interrupted ? 0 : 1;
}

}  // namespace kalvaro
