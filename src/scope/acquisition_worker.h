// The acquisition worker: the serial port on a thread of its own, where the
// oscilloscope exchange runs so that the window's thread never waits for the
// line. It hands over complete results, progress and failures as queued
// signals; the window never sees a half-received answer.
//
// It is also the window's serial port: opening, re-configuring and closing
// run on the worker's thread and return when done, so the serial start-up,
// the "Port" item and the shut-down use it as they would the port itself.
// The window must not call them while an exchange runs (they would wait for
// its end).
#pragma once

#include <QMetaType>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kalvaro/types.h"
#include "scope/protocol.h"
#include "scope/serial_link.h"

namespace kalvaro {

class SerialPortLink;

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
  std::string error;       // a serial port error's message; the port has been closed
  bool last = true;        // no further exchange of this id follows
  // The fetched channels' indices 0..2047 and the status, valid when Complete().
  SampleBlock Samples1{};
  SampleBlock Samples2{};
  ScopeStatus Status{};

  bool Complete() const { return !cancelled && error.empty() && result == HamegResult::Ok; }
};

class AcquisitionWorker final : public QObject, public ComPort {
  Q_OBJECT
 public:
  AcquisitionWorker();
  ~AcquisitionWorker() override;
  AcquisitionWorker(const AcquisitionWorker&) = delete;
  AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

  // Queues an exchange of ReadHameg with `channels` and returns its id at
  // once. A closed port is opened with `settings` first. Continuous: the
  // exchange is repeated back to back until it is cancelled, or until one is
  // not complete or its status is not in digital mode (that result is `last`).
  std::uint64_t Start(int channels, const PortSettings& settings, bool continuous);
  // Any thread. Ends the exchanges with ids up to `id`: a running read stops
  // within WatchIntervalMs, the closing command is still sent, and the result
  // comes back cancelled.
  void Cancel(std::uint64_t id);
  // Cancels what runs, gives the closing command half a second, then cuts the
  // line off, closes the port and ends the thread. Idempotent.
  void Shutdown();

  // ComPort, each run on the worker's thread.
  void OpenPort(const PortSettings& settings) override;
  void ClosePort() override;
  bool IsOpen() const override;
  void ApplySettings(const PortSettings& settings) override;
  void PurgeBuffers() override;
  std::size_t SendText(std::span<const std::uint8_t> bytes) override;
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override;

 signals:
  // While an exchange runs, once it has taken ProgressIntervalMs and then at
  // most every ProgressIntervalMs: a quick exchange reports nothing.
  void Progress(const kalvaro::AcquisitionProgress& progress);
  void Finished(const kalvaro::AcquisitionResult& result);

 public:
  static constexpr int ProgressIntervalMs = 50;

 private:
  class ObservedLink;
  struct Job {
    std::uint64_t id;
    int channels;
    PortSettings settings;
    bool continuous;
  };

  void Run(const Job& job);
  AcquisitionResult Exchange(const Job& job);
  // Drops what the oscilloscope still sends after a cancel, until the line
  // has been quiet for a while; false when the exchange of `id` was
  // cancelled first.
  bool Quieten(const PortSettings& line, std::uint64_t id);
  bool Cancelled(std::uint64_t id) const;
  // Runs `work` on the worker's thread and waits for it; its EComPort is
  // raised here. Does nothing once the thread has ended.
  template <typename Work>
  void OnThread(Work&& work) const;

  QThread thread_;
  std::unique_ptr<QObject> context_;      // lives on thread_: where the work runs
  std::unique_ptr<SerialPortLink> link_;  // made, used and destroyed on thread_
  std::atomic<std::uint64_t> lastId_{0};
  std::atomic<std::uint64_t> cancelledUpTo_{0};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopping_{false};  // cut everything off, writes included
  // Worker's thread only.
  std::int64_t lastProgressMs_ = -ProgressIntervalMs;
  bool quietenFirst_ = false;  // a cancelled answer may still be coming in
};

}  // namespace kalvaro

Q_DECLARE_METATYPE(kalvaro::AcquisitionProgress)
Q_DECLARE_METATYPE(kalvaro::AcquisitionResult)
