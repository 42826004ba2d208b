#include "capture_run.h"

#include <time.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "display/grid.h"
#include "dsp/measurement_csv.h"
#include "dsp/measurement_summary.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "files/waveform_file.h"
#include "output_file.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"

namespace kalvaro {
namespace {

using Clock = std::chrono::steady_clock;

// The analysed channels of a mode, by their column name and number (3: the
// difference of channel 1 and channel 2).
struct RowChannel {
  const char* Name;
  int Number;
};
std::vector<RowChannel> RowChannels(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::Ch1:
      return {{"ch1", 1}};
    case CaptureMode::Ch2:
      return {{"ch2", 2}};
    case CaptureMode::Both:
      return {{"ch1", 1}, {"ch2", 2}};
    case CaptureMode::Diff:
      break;
  }
  return {{"ch1-ch2", 3}};
}

// The figures of one measurement: a record, or the power average of a block
// of records, of each analysed channel.
class RecordAnalysis {
 public:
  RecordAnalysis(WindowKind window, int average) : window_(window), average_(average) {}

  // Adds a record; true once the block is complete, and then Figures() holds
  // its measurements. A new timebase within a block begins it afresh.
  bool Add(const SampleBlock& samples1, const SampleBlock& samples2, std::uint8_t code,
           const std::vector<RowChannel>& channels) {
    if (count_ > 0 && code != code_) count_ = 0;
    code_ = code;
    if (count_ == 0) {
      for (auto& c : channels_) c = {};
    }
    for (const RowChannel& channel : channels) {
      Channel& c = channels_[channel.Number];
      const SampleBlock* samples = channel.Number == 2 ? &samples2 : &samples1;
      SampleBlock half{};
      if (channel.Number == 3) {
        // Half the difference fits the 8-bit range; the magnitudes are doubled back.
        for (std::size_t i = 0; i < SampleCount; ++i) {
          half[i] = static_cast<std::uint8_t>((samples1[i] - samples2[i] + 255) / 2);
        }
        samples = &half;
      }
      analyser_->Analyse(*samples, window_, record_);
      if (channel.Number == 3) {
        for (double& m : record_.Magnitude) m *= 2;
      }
      const bool clipped = (channel.Number != 2 && TouchesRail(samples1)) ||
                           (channel.Number != 1 && TouchesRail(samples2));
      c.Clipped = c.Clipped || clipped;
      for (int k = 0; k < SoundBins; ++k) c.Power[k] += record_.Magnitude[k] * record_.Magnitude[k];
    }
    if (++count_ < average_) return false;
    for (const RowChannel& channel : channels) {
      Channel& c = channels_[channel.Number];
      record_.Window = window_;
      for (int k = 0; k < SoundBins; ++k) record_.Magnitude[k] = std::sqrt(c.Power[k] / count_);
      Measure(record_, BinWidthForCode(code_), c.Clipped, c.Figures);
    }
    count_ = 0;
    return true;
  }

  const Measurements& Figures(int channel) const { return channels_[channel].Figures; }
  // Records of the block begun so far.
  int Pending() const { return count_; }

 private:
  struct Channel {
    std::array<double, SoundBins> Power{};
    bool Clipped = false;
    Measurements Figures;
  };
  WindowKind window_;
  int average_;
  int count_ = 0;
  std::uint8_t code_ = 0;
  std::unique_ptr<SoundAnalyser> analyser_ = std::make_unique<SoundAnalyser>();
  SoundSpectrum record_;
  std::array<Channel, 4> channels_{};
};

// Messages on standard error, with the progress line kept out of their way.
class Messages {
 public:
  explicit Messages(const CaptureOutput& out) : out_(out) {}
  ~Messages() { ClearProgress(); }

  void Line(const std::string& text) {
    ClearProgress();
    std::fprintf(out_.Err, "kalvaro-capture: %s\n", text.c_str());
    std::fflush(out_.Err);
  }

  void Progress(const std::string& text) {
    if (!out_.Progress) return;
    const std::string line = "kalvaro-capture: " + text;
    std::fprintf(out_.Err, "\r%-*s", static_cast<int>(shown_), line.c_str());
    std::fflush(out_.Err);
    shown_ = std::max(shown_, line.size());
  }

 private:
  void ClearProgress() {
    if (shown_ == 0) return;
    std::fprintf(out_.Err, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(out_.Err);
    shown_ = 0;
  }

  const CaptureOutput& out_;
  std::size_t shown_ = 0;
};

std::string Joined(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

}  // namespace

std::string RecordFileName(long long sequence, int channel,
                           std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch())
                      .count() %
                  1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char name[96];
  std::snprintf(name, sizeof name, "%06lld-%04d%02d%02d-%02d%02d%02d-%03d%s.hmg", sequence,
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms),
                channel == 2 ? "_ch2" : "");
  return name;
}

int RunCapture(const CaptureOptions& options, const std::vector<LimitRule>& rules,
               SerialLink& port, const std::string& device, const CaptureOutput& out,
               const std::atomic<int>& stop) {
  Messages messages(out);
  const int channels = ExchangeChannels(options.Mode);
  const std::vector<RowChannel> rowChannels = RowChannels(options.Mode);
  const bool measuring = options.Measure || !rules.empty();
  const int perMeasurement = measuring ? options.Average : 1;
  const long long records =
      options.Duration ? -1 : static_cast<long long>(options.Count) * options.Average;

  MeasureTable table(true);
  std::optional<RecordAnalysis> analysis;
  if (measuring) analysis.emplace(options.Window, perMeasurement);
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

  SampleBlock samples1{};
  SampleBlock samples2{};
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
    try {
      result = ReadHameg(port, channels, samples1, samples2, status);
    } catch (const EComPort& e) {
      messages.Line(std::string("serial port error: ") + e.what());
      fault = true;
      break;
    }
    if (result == HamegResult::NoAnswer) {
      messages.Line("no answer from the oscilloscope on " + device);
      fault = true;
      break;
    }
    if (result == HamegResult::Incomplete) {
      messages.Line("record " + std::to_string(taken + 1) +
                    ": the oscilloscope's answer was cut short on " + device);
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
    const std::uint8_t code = TimebaseCode(status);

    std::string names[3];
    for (const int channel : {1, 2}) {
      if (channel == 1 ? !FetchesChannel1(channels) : !FetchesChannel2(channels)) continue;
      names[channel] = Joined(options.OutDir, RecordFileName(taken, channel, now));
      if (options.OutDir.empty()) continue;
      const WaveformBytes bytes = EncodeWaveform(code, channel == 1 ? samples1 : samples2);
      const WriteResult written = WriteOutputFile(
          names[channel],
          std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          false);
      if (written.outcome != WriteOutcome::Written) {
        messages.Line(written.outcome == WriteOutcome::Exists
                          ? "\"" + names[channel] + "\" exists; not replaced"
                          : written.message);
        fault = true;
        break;
      }
    }
    if (fault) break;

    if (!analysis) continue;
    if (!analysis->Add(samples1, samples2, code, rowChannels)) continue;
    for (const RowChannel& channel : rowChannels) {
      const std::string& file = names[channel.Number == 2 ? 2 : 1];
      const std::vector<std::string> fields = table.Add(
          MeasureCsvRow(file, channel.Name, code, analysis->Figures(channel.Number)));
      if (options.Measure) print(fields);
      for (const std::string& why : FailedRules(rules, table, fields)) {
        messages.Line(file + " " + channel.Name + ": " + why);
        failed = true;
      }
    }
  }

  if (options.Measure) {
    for (const auto& summary : table.SummaryRows()) print(summary);
  }
  if (fault) return ExitFault;
  return failed ? ExitLimitFailed : ExitPassed;
}

}  // namespace kalvaro
