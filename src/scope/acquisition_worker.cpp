#include "scope/acquisition_worker.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <utility>

#include "scope/com_port_error.h"
#include "scope/serial_port_link.h"

namespace kalvaro {
namespace {

struct RequestOf {
  std::span<const std::uint8_t> command;
  ExchangeRequest request;
  std::size_t answer;
};

const RequestOf Requests[] = {
    {WakeUpCommand, ExchangeRequest::WakeUp, WakeUpAnswerSize},
    {WaveformCommand1, ExchangeRequest::Waveform1, WaveformHeaderSize + SampleCount},
    {WaveformCommand2, ExchangeRequest::Waveform2, WaveformHeaderSize + SampleCount},
    {StatusCommand, ExchangeRequest::Status, StatusHeaderSize + ScopeStatusSize},
    {ClosingCommand, ExchangeRequest::Release, ClosingAnswerSize},
};

std::int64_t NowMs() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return clock.elapsed();
}

// The message of the exception being handled.
std::string CurrentErrorText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

// The port's failure behind the exception being handled, if it was one.
std::optional<SerialFailure> CurrentFailure() {
  try {
    throw;
  } catch (const EComPort& error) {
    return error.Failure();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// The port as the protocol sees it during one exchange: it names each request
// by its command, counts the answer bytes, reports them, and ends waiting
// reads once the exchange is cancelled (writes only when the worker stops).
class AcquisitionWorker::ObservedLink final : public SerialLink {
 public:
  ObservedLink(AcquisitionWorker& worker, WatchedPort& port, const Job& job)
      : worker_(worker), port_(port), job_(job) {
    progress_.id = job.id;
    progress_.count = job.channels == 3 ? 5 : 4;
    port_.SetTransferWatch([this](std::size_t done) { return Watch(done); });
  }
  ~ObservedLink() override { port_.SetTransferWatch({}); }
  ObservedLink(const ObservedLink&) = delete;
  ObservedLink& operator=(const ObservedLink&) = delete;

  void PurgeBuffers() override { port_.PurgeBuffers(); }

  std::size_t SendText(std::span<const std::uint8_t> bytes) override {
    for (const RequestOf& r : Requests) {
      if (std::ranges::equal(r.command, bytes)) {
        progress_.request = r.request;
        progress_.expected = r.answer;
      }
    }
    ++progress_.number;
    progress_.received = 0;
    partial_ = 0;
    lastByteMs_ = NowMs();
    Report();
    sending_ = true;
    const std::size_t sent = port_.SendText(bytes);
    sending_ = false;
    return sent;
  }

  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override {
    partial_ = 0;
    const std::size_t got = port_.ReceiveBytes(destination);
    if (got > partial_) lastByteMs_ = NowMs();
    partial_ = 0;
    progress_.received += got;
    Report();
    return got;
  }

 private:
  bool Watch(std::size_t done) {
    if (worker_.stopping_) return false;
    if (!sending_) {
      if (worker_.Cancelled(job_.id)) return false;
      if (done > partial_) {
        partial_ = done;
        lastByteMs_ = NowMs();
      }
    }
    Report();
    return true;
  }

  // Reports where the exchange stands, at most every ProgressIntervalMs and
  // not before the exchange has run that long: a quick one shows nothing.
  void Report() {
    const std::int64_t now = NowMs();
    if (now - startMs_ < ProgressIntervalMs || now - worker_.lastProgressMs_ < ProgressIntervalMs) {
      return;
    }
    worker_.lastProgressMs_ = now;
    AcquisitionProgress p = progress_;
    p.received += partial_;
    p.silentMs = now - lastByteMs_;
    worker_.PostProgress(p);
  }

  AcquisitionWorker& worker_;
  WatchedPort& port_;
  const Job& job_;
  AcquisitionProgress progress_;
  std::size_t partial_ = 0;  // bytes of the running read so far
  const std::int64_t startMs_ = NowMs();
  std::int64_t lastByteMs_ = startMs_;
  bool sending_ = false;
};

AcquisitionWorker::AcquisitionWorker(LinkFactory makeLink)
    : makeLink_(std::move(makeLink)), thread_(QThread::create([this] { Loop(); })) {
  thread_->setObjectName("acquisition");
  thread_->start();
}

AcquisitionWorker::~AcquisitionWorker() {
  Shutdown();
}

void AcquisitionWorker::Loop() {
  try {
    link_ = makeLink_ ? makeLink_() : std::make_unique<SerialPortLink>();
  } catch (...) {
    linkError_ = CurrentErrorText();
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return task_ || !jobs_.empty() || stop_; });
    if (task_) {
      Task& task = *task_;
      lock.unlock();
      try {
        if (!link_) throw EComPort(linkError_);
        task.work();
      } catch (...) {
        task.error = std::current_exception();
      }
      open_ = link_ && link_->IsOpen();
      lock.lock();
      task_ = nullptr;
      task.done = true;
      changed_.notify_all();
    } else if (!jobs_.empty()) {
      const Job job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      Run(job);
      lock.lock();
    } else {
      break;
    }
  }
  lock.unlock();
  if (link_) {
    try {
      // Closing drops what is still queued: the closing command goes out first.
      link_->Drain(200);
    } catch (...) {
      // The port goes all the same.
    }
  }
  link_.reset();
  open_ = false;
  lock.lock();
  ended_ = true;
  changed_.notify_all();
}

void AcquisitionWorker::OnThread(std::function<void()> work) {
  Task task{std::move(work), false, nullptr};
  std::unique_lock lock(mutex_);
  if (stop_) return;
  // The window refuses these while it measures; a call that still comes is
  // not made to wait for the line.
  assert(pendingJobs_ == 0 && "port call during an exchange");
  if (pendingJobs_ > 0) throw EComPort(std::string(PortBusyText));
  task_ = &task;
  changed_.notify_all();
  changed_.wait(lock, [&] { return task.done; });
  lock.unlock();
  if (!task.error) return;
  try {
    std::rethrow_exception(task.error);
  } catch (const EComPort&) {
    throw;
  } catch (...) {
    throw EComPort(CurrentErrorText());
  }
}

std::uint64_t AcquisitionWorker::Start(int channels, const PortSettings& settings,
                                       bool continuous) {
  const std::uint64_t id = ++lastId_;
  {
    std::lock_guard lock(mutex_);
    ++pendingJobs_;
    if (!stop_) {
      jobs_.push_back(Job{id, channels, settings, continuous});
      changed_.notify_all();
      return id;
    }
  }
  AcquisitionResult ended;
  ended.id = id;
  ended.channels = channels;
  ended.error = WorkerEndedText;
  Post(std::move(ended));
  return id;
}

void AcquisitionWorker::Cancel(std::uint64_t id) {
  std::uint64_t seen = cancelledUpTo_.load();
  while (seen < id && !cancelledUpTo_.compare_exchange_weak(seen, id)) {
  }
}

bool AcquisitionWorker::Cancelled(std::uint64_t id) const {
  return stopping_ || id <= cancelledUpTo_.load();
}

bool AcquisitionWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return pendingJobs_ > 0;
}

void AcquisitionWorker::Shutdown() {
  std::unique_lock lock(mutex_);
  if (stop_) {
    changed_.wait(lock, [this] { return ended_; });
    return;
  }
  Cancel(lastId_);
  // A cancelled exchange still sends its closing command; a line that holds
  // even that back is cut off after a while.
  changed_.wait_for(lock, std::chrono::milliseconds(500), [this] { return pendingJobs_ == 0; });
  stopping_ = true;
  stop_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return ended_; });
  lock.unlock();
  thread_->wait();
}

void AcquisitionWorker::Post(AcquisitionResult result) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // Progress before a result is out of date once the result is there.
    progress_.reset();
    const auto replaceable = [](const AcquisitionResult& r) { return r.Complete() && !r.last; };
    if (result.last) --pendingJobs_;
    if (!results_.empty() && replaceable(results_.back()) && results_.back().id == result.id &&
        replaceable(result)) {
      results_.back() = std::move(result);
    } else {
      results_.push_back(std::move(result));
    }
    wake = !std::exchange(wakePending_, true);
    changed_.notify_all();
  }
  if (wake) emit MailArrived();
}

void AcquisitionWorker::PostProgress(const AcquisitionProgress& progress) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    progress_ = progress;
    wake = !std::exchange(wakePending_, true);
  }
  if (wake) emit MailArrived();
}

AcquisitionWorker::Mail AcquisitionWorker::TakeMail() {
  Mail mail;
  std::lock_guard lock(mutex_);
  mail.Results = std::exchange(results_, {});
  mail.Progress = std::exchange(progress_, std::nullopt);
  wakePending_ = false;
  return mail;
}

void AcquisitionWorker::Run(const Job& job) {
  for (;;) {
    AcquisitionResult result;
    try {
      result = Exchange(job);
      result.last = !job.continuous || !result.Complete() || !IsDigitalMode(result.Status) ||
                    Cancelled(job.id);
    } catch (...) {
      result = {};
      result.id = job.id;
      result.channels = job.channels;
      result.error = CurrentErrorText();
      result.failure = CurrentFailure();
      result.cancelled = Cancelled(job.id);
    }
    open_ = link_ && link_->IsOpen();
    // The window is free again at once; the line is not, while the rest of
    // the answer that the cancel cut short still comes in. The next exchange
    // waits for the quiet, or its wake-up would read that rest.
    if (result.cancelled) quietenFirst_ = true;
    const bool last = result.last;
    Post(std::move(result));
    if (last) break;
  }
}

bool AcquisitionWorker::Quieten(const PortSettings& line, std::uint64_t id) {
  // At least 50 ms, and no less than ten bytes' time on the line.
  const std::int64_t quietMs = std::max<std::int64_t>(50, ReadTimeoutMs(10, line) - 1000);
  const std::int64_t start = NowMs();
  std::int64_t lastChange = start;
  std::size_t seen = 0;
  AcquisitionProgress progress;
  progress.id = id;
  progress.request = ExchangeRequest::Settle;
  link_->SetTransferWatch([&](std::size_t done) {
    const std::int64_t now = NowMs();
    if (done != seen) {
      progress.received += done - seen;
      seen = done;
      lastChange = now;
    }
    // It shows as an exchange does: not when quick, then now and again.
    if (now - start >= ProgressIntervalMs && now - lastProgressMs_ >= ProgressIntervalMs) {
      lastProgressMs_ = now;
      progress.silentMs = now - lastChange;
      PostProgress(progress);
    }
    return !Cancelled(id) && now - lastChange < quietMs;
  });
  // The watch refers to this frame: it goes with it, also on an error.
  const std::unique_ptr<WatchedPort, void (*)(WatchedPort*)> unwatch(
      link_.get(), [](WatchedPort* link) { link->SetTransferWatch({}); });
  std::array<std::uint8_t, 256> sink;
  // However busy the line, no longer than a whole answer takes.
  const QDeadlineTimer limit(ReadTimeoutMs(WaveformHeaderSize + SampleCount, line));
  while (!limit.hasExpired() && !Cancelled(id)) {
    seen = 0;
    lastChange = NowMs();
    if (link_->ReceiveBytes(sink) < sink.size()) break;
  }
  return !Cancelled(id);
}

AcquisitionResult AcquisitionWorker::Exchange(const Job& job) {
  AcquisitionResult result;
  result.id = job.id;
  result.channels = job.channels;
  if (Cancelled(job.id)) {
    result.cancelled = true;
    return result;
  }
  if (!link_) {
    result.error = linkError_;
    return result;
  }
  try {
    // A closed port (it could not be opened, or its device went away during
    // an earlier exchange) is opened here, so that a replugged USB adapter
    // needs no restart of the program.
    if (!link_->IsOpen()) {
      link_->OpenPort(job.settings);
      open_ = true;
      quietenFirst_ = false;
    }
    if (quietenFirst_) quietenFirst_ = !Quieten(job.settings, job.id);
    if (Cancelled(job.id)) {
      result.cancelled = true;
      return result;
    }
    ObservedLink link(*this, *link_, job);
    result.result = FetchRecord(link, job.channels, job.settings.Port, result.Record, result.Status,
                                &result.wakeUp);
    if (Cancelled(job.id)) {
      result.cancelled = true;
      // After an unanswered wake-up the protocol sends nothing more; a
      // cancelled exchange releases the instrument all the same.
      if (result.result == HamegResult::NoAnswer && !stopping_) link.SendText(ClosingCommand);
    }
  } catch (...) {
    // A port whose transfer failed is of no further use (typically its device
    // is gone), and after any other failure the line's state is not known:
    // closing it lets the next exchange open it afresh.
    result.error = CurrentErrorText();
    result.failure = CurrentFailure();
    result.cancelled = Cancelled(job.id);
    try {
      link_->ClosePort();
    } catch (...) {
      // Closed as far as it goes; the failure above is the one to report.
    }
  }
  return result;
}

void AcquisitionWorker::OpenPort(const PortSettings& settings) {
  OnThread([&] { link_->OpenPort(settings); });
}

void AcquisitionWorker::ClosePort() {
  OnThread([this] { link_->ClosePort(); });
}

bool AcquisitionWorker::IsOpen() const {
  return open_;
}

void AcquisitionWorker::ApplySettings(const PortSettings& settings) {
  OnThread([&] { link_->ApplySettings(settings); });
}

void AcquisitionWorker::PurgeBuffers() {
  OnThread([this] { link_->PurgeBuffers(); });
}

std::size_t AcquisitionWorker::SendText(std::span<const std::uint8_t> bytes) {
  std::size_t sent = 0;
  OnThread([&] { sent = link_->SendText(bytes); });
  return sent;
}

std::size_t AcquisitionWorker::ReceiveBytes(std::span<std::uint8_t> destination) {
  std::size_t got = 0;
  OnThread([&] { got = link_->ReceiveBytes(destination); });
  return got;
}

}  // namespace kalvaro
