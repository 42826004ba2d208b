// The window's side of the acquisition: "Start" and the continuous run hand
// their exchanges to the worker and get the outcome back while the window
// stays live. While one runs, the controls that would change the data or the
// port wait (disabled, and the status bar says so), the status bar's
// acquisition section shows how far the exchange is and its run section the
// run's count and rate, and Escape or "Cancel" end it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/status_sections.h"
#include "scope/acquisition_worker.h"

class QAction;
class QPushButton;
class QShortcut;
class QWidget;

namespace kalvaro {

class DialogHost;

// The status bar text of a running exchange, such as
// "request 2 of 5, channel 1: 1024 of 2059 bytes".
QString ProgressText(const AcquisitionProgress& progress);
// "12 measurements, 2.48 per second"
QString RunText(long measurements, double perSecond);
// What a failed exchange says: the port's failure, no answer (naming the
// port and its speed), or the oscilloscope's answer cut short; empty for a
// complete one.
QString ExchangeFailureText(const AcquisitionResult& outcome, const PortSettings& settings);

class MeasurementControl : public QObject {
  Q_OBJECT
 public:
  // Takes each outcome to use: the data of a complete exchange, or its
  // failure to report. `run` is true within a continuous run, where the
  // outcome that ends the run is the last one handed over.
  using Handler = std::function<void(const AcquisitionResult& outcome, bool run)>;

  // Makes the "Run" and "Cancel" buttons on `client`, and Escape on `window`.
  MeasurementControl(AcquisitionWorker& worker, QWidget* window, QWidget* client,
                     StatusSections& status, Handler handler);

  // The controls that wait while an exchange runs.
  void LockWhileBusy(std::vector<QWidget*> widgets, std::vector<QAction*> actions);

  // One exchange, or a run of them back to back; nothing while busy.
  void Start(int channels, const PortSettings& settings, bool run);
  // One exchange whose outcome goes to `done` alone, not to the handler (a
  // record fetched for a dialog, which no picture or figure takes); false
  // while busy. The controls wait meanwhile as for "Start".
  bool Fetch(int channels, const PortSettings& settings,
             std::function<void(const AcquisitionResult& outcome)> done);
  // A record of `channel` (1 or 2) for the vertical settings' calibration,
  // waited for while the window stays live; none, with the reason in `said`
  // (or what came in, "CH1 at 14:03:12").
  std::optional<SampleBlock> FetchChannel(int channel, const PortSettings& settings,
                                          QString* said);
  // Ends the exchange or the run; its outcome is not used.
  void Cancel();

  // The port: opened at the window's start from the settings file (the
  // setup dialog where that asks), set up again by "Setup" > "Port", closed
  // at the end (a running exchange cancelled first). A failure at the start
  // or in the setup is shown in the error box and leaves the port closed;
  // each "Start" tries to open it again.
  void OpenPortAtStart(PortSettings& settings, DialogHost& dialogs);
  void SetUpPort(PortSettings& settings, DialogHost& dialogs);
  void ClosePort();

  bool Busy() const { return state_ != State::Idle; }
  bool Running() const { return run_ && Busy(); }
  // While true, Escape is another part's key (it returns from a past record)
  // and cancels nothing.
  void SetEscapeElsewhere(bool elsewhere);
  // Measurements drawn by the current or the last run.
  long RunCount() const { return runCount_; }
  // The buttons' texts in the language in use.
  void Retranslate();

  QPushButton* RunButton = nullptr;
  QPushButton* CancelButton = nullptr;

 signals:
  // An outcome has been handled, or the exchange or run has ended.
  void Handled();

 private:
  enum class State { Idle, Busy, Stopping };

  void OnMail();
  void OnProgress(const AcquisitionProgress& progress);
  void OnFinished(const AcquisitionResult& outcome);
  void End();
  void Lock(bool busy);
  void ShowState(const QString& text);
  void ShowRun(const QString& text);
  QString RunSummary() const;

  std::function<void(const AcquisitionResult&)> fetched_;  // Fetch in hand
  QWidget* window_;
  AcquisitionWorker& worker_;
  StatusSections& status_;
  Handler handler_;
  QShortcut* escape_ = nullptr;
  bool escapeElsewhere_ = false;
  std::vector<QWidget*> lockedWidgets_;
  std::vector<QAction*> lockedActions_;

  State state_ = State::Idle;
  bool run_ = false;
  std::uint64_t id_ = 0;
  long runCount_ = 0;
  QElapsedTimer runClock_;
  qint64 lastCountMs_ = 0;    // when the last measurement of the run came in
  qint64 lastRunTextMs_ = 0;  // when the run's text was last renewed
  AcquisitionProgress lastProgress_;
  bool hasProgress_ = false;
  // Mail from the worker not handled yet, in its order.
  std::deque<AcquisitionResult> inbox_;
  std::optional<AcquisitionProgress> newestProgress_;
  bool handling_ = false;
};

}  // namespace kalvaro
