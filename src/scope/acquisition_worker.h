// The acquisition worker: the serial port on a thread of its own, where the
// oscilloscope exchange runs so that the window's thread never waits for the
// line. Complete results, failures and progress go into a small mailbox and
// the window is woken by a signal to take them; it never sees a half-received
// answer, and a window that falls behind gets the newest result instead of a
// backlog.
//
// It is also the window's serial port: opening, re-configuring and closing
// run on the worker's thread and return when done, so the serial start-up,
// the "Port" item and the shut-down use it as they would the port itself.
// While an exchange is queued or runs they are refused at once with EComPort
// (PortBusyText) instead of waiting for its end.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalvaro/record.h"
#include "kalvaro/types.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"
#include "scope/serial_link.h"

namespace kalvaro {

// The requests of one exchange, in their order on the line; before them, the
// rest of a cancelled exchange's answer may have to pass first.
enum class ExchangeRequest { Settle, WakeUp, Waveform1, Waveform2, Status, Release };

// Where a running exchange stands.
struct AcquisitionProgress {
  std::uint64_t id = 0;
  ExchangeRequest request = ExchangeRequest::WakeUp;
  int number = 0;             // the request's place in the exchange, from 1 (0: Settle)
  int count = 0;              // requests in the exchange: 4, or 5 with both channels
  std::size_t received = 0;   // bytes of the request's answer so far
  std::size_t expected = 0;   // bytes of its whole answer (0: Settle, not known)
  std::int64_t silentMs = 0;  // since the request went out or its last byte arrived
};

// The outcome of one exchange.
struct AcquisitionResult {
  std::uint64_t id = 0;
  int channels = 0;
  HamegResult result = HamegResult::Ok;
  bool cancelled = false;  // cancelled by the window: nothing of it is to be used
  std::string error;       // a failure's message (the port has been closed), or WorkerEndedText
  std::optional<SerialFailure> failure;  // the port's failure behind `error`, if it was one
  WakeUpAnswer wakeUp;                   // what came back to the wake-up, when it was sent
  bool last = true;        // no further exchange of this id follows
  // The record (the fetched channels, the status's timebase code, the port and
  // the time) and the status it came with, valid when Complete().
  SampleRecord Record;
  ScopeStatus Status{};

  bool Complete() const { return !cancelled && error.empty() && result == HamegResult::Ok; }
};

// The window asked the port for something while an exchange runs.
inline constexpr std::string_view PortBusyText =
    "The port is busy with a measurement; cancel it first";
// An exchange asked for after the worker has shut down.
inline constexpr std::string_view WorkerEndedText = "The serial port has been shut down";

class AcquisitionWorker final : public QObject, public ComPort {
  Q_OBJECT
 public:
  // Makes the port, on the worker's thread (a port's notifiers belong to the
  // thread that makes it).
  using LinkFactory = std::function<std::unique_ptr<WatchedPort>()>;
  // Empty `makeLink`: a SerialPortLink.
  explicit AcquisitionWorker(LinkFactory makeLink = {});
  ~AcquisitionWorker() override;
  AcquisitionWorker(const AcquisitionWorker&) = delete;
  AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

  // Queues an exchange of ReadHameg with `channels` and returns its id at
  // once. A closed port is opened with `settings` first. Continuous: the
  // exchange is repeated back to back until it is cancelled, or until one is
  // not complete or its status is not in digital mode (that result is `last`).
  // After Shutdown its failed result (WorkerEndedText) is in the mailbox at once.
  std::uint64_t Start(int channels, const PortSettings& settings, bool continuous);
  // Any thread. Ends the exchanges with ids up to `id`: a running read stops
  // within WatchIntervalMs, the closing command is still sent, and the result
  // comes back cancelled.
  void Cancel(std::uint64_t id);
  // Cancels what runs, gives the closing command half a second, then cuts the
  // line off, closes the port and ends the thread. Idempotent.
  void Shutdown();
  // An exchange is queued or runs: its last result is not in the mailbox yet.
  bool Busy() const;

  // What the worker handed over since the last call: the results in their
  // order, and the newest progress if it came after them. A complete result
  // that is not `last` gives way to a newer one of its exchange that comes
  // before the window took it; a `last` result and a failure always stay.
  struct Mail {
    std::vector<AcquisitionResult> Results;
    std::optional<AcquisitionProgress> Progress;
  };
  Mail TakeMail();

  // ComPort, each run on the worker's thread; refused while Busy(), and
  // nothing once the worker has shut down. Any failure comes out as EComPort.
  void OpenPort(const PortSettings& settings) override;
  void ClosePort() override;
  bool IsOpen() const override;  // never waits
  void ApplySettings(const PortSettings& settings) override;
  void PurgeBuffers() override;
  std::size_t SendText(std::span<const std::uint8_t> bytes) override;
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override;

 signals:
  // The mailbox was empty and is not any more; emitted on the worker's
  // thread, once until TakeMail empties it.
  void MailArrived();

 public:
  // While an exchange runs, progress is posted once it has taken
  // ProgressIntervalMs and then at most every ProgressIntervalMs: a quick
  // exchange reports nothing.
  static constexpr int ProgressIntervalMs = 50;

 private:
  class ObservedLink;
  struct Job {
    std::uint64_t id;
    int channels;
    PortSettings settings;
    bool continuous;
  };
  // A port call waiting for the worker's thread.
  struct Task {
    std::function<void()> work;
    bool done = false;
    std::exception_ptr error;
  };

  void Loop();
  void Run(const Job& job);
  AcquisitionResult Exchange(const Job& job);
  // Drops what the oscilloscope still sends after a cancel, until the line
  // has been quiet for a while; false when the exchange of `id` was
  // cancelled first.
  bool Quieten(const PortSettings& line, std::uint64_t id);
  bool Cancelled(std::uint64_t id) const;
  void Post(AcquisitionResult result);
  void PostProgress(const AcquisitionProgress& progress);
  // Runs `work` on the worker's thread and waits for it, raising its failure
  // here as EComPort.
  void OnThread(std::function<void()> work);

  LinkFactory makeLink_;
  std::unique_ptr<QThread> thread_;
  std::atomic<std::uint64_t> lastId_{0};
  std::atomic<std::uint64_t> cancelledUpTo_{0};
  std::atomic<bool> stopping_{false};  // cut everything off, writes included
  std::atomic<bool> open_{false};      // the port's state after the last call or exchange

  // Guarded by mutex_: the hand-over between the threads.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  Task* task_ = nullptr;
  int pendingJobs_ = 0;  // queued or running, until their last result is posted
  bool stop_ = false;    // the thread is to end once nothing runs
  bool ended_ = false;   // the thread has let go of everything
  std::vector<AcquisitionResult> results_;
  std::optional<AcquisitionProgress> progress_;
  bool wakePending_ = false;  // MailArrived is on its way

  // Worker's thread only.
  std::unique_ptr<WatchedPort> link_;
  std::string linkError_;  // why there is no link_
  std::int64_t lastProgressMs_ = -ProgressIntervalMs;
  bool quietenFirst_ = false;  // a cancelled answer may still be coming in
};

}  // namespace kalvaro
