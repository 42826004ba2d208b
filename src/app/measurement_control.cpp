/*
 * Runs exchanges through the acquisition worker and brings their outcomes back to the window.
 * Start or Fetch makes the state busy, locks the listed controls and keeps the id the worker
 * returns. The worker's mail then arrives queued in OnMail, which gives the outcomes to OnFinished
 * one at a time and the newest progress to OnProgress. Cancel only moves the state on to stopping;
 * it takes the outcome marked as last to reach End, which unlocks the controls. The port functions
 * at the end catch EComPort around the serial calls.
 */
#include "app/measurement_control.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <chrono>
#include <utility>

#include "app/dialog_host.h"
#include "app/termination_signals.h"
#include "app/texts.h"
#include "scope/com_port_error.h"
#include "scope/serial_setup.h"
#include "scope/settings_file.h"
#include "scope/port_device.h"
#include "scope/protocol.h"

namespace kalvaro {
namespace {

// A silence shorter than this is just the line's pace.
constexpr std::int64_t WaitingAfterMs = 200;
// The run's count is renewed at most this often; every result is drawn.
constexpr qint64 RunTextIntervalMs = 100;

// Free functions have no tr() of their own, so the context is given here. The QT_TRANSLATE_NOOP
// marks must name the same context, or the lookup finds no translation.
QString Tr(const char* text) {
  return QCoreApplication::translate("kalvaro::MeasurementControl", text);
}

QString RequestName(ExchangeRequest request) {
  switch (request) {
    case ExchangeRequest::Settle:
      break;
    case ExchangeRequest::WakeUp:
      return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", "wake-up"));
    case ExchangeRequest::Waveform1:
      return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", "channel 1"));
    case ExchangeRequest::Waveform2:
      return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", "channel 2"));
    case ExchangeRequest::Status:
      return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", "status"));
    case ExchangeRequest::Release:
      return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", "release"));
  }
  return {};
}

QString Waits() {
  return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl",
                              "Start, Mode, Load, Port and the options wait"));
}

}  // namespace

QString ProgressText(const AcquisitionProgress& p) {
  // Settle has no name in RequestName, so it must be dealt with before the general text, which
  // would show an empty name.
  if (p.request == ExchangeRequest::Settle) {
    return Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl",
                                "the rest of the cancelled answer passes: %1 bytes"))
        .arg(p.received);
  }
  QString text = Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl",
                                      "request %1 of %2, %3: %4 of %5 bytes"))
                     .arg(p.number)
                     .arg(p.count)
                     .arg(RequestName(p.request))
                     .arg(p.received)
                     .arg(p.expected);
  // A silence of 1500 ms adds ", waiting 1.5 s", with the locale's decimal sign; one of 199 ms
  // adds nothing.
  if (p.silentMs >= WaitingAfterMs) {
    text += Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl", ", waiting %1 s"))
                .arg(QLocale().toString(p.silentMs / 1000.0, 'f', 1));
  }
  return text;
}

QString RunText(long measurements, double perSecond) {
  // Only a count of exactly 1 takes the singular; 0 takes the plural.
  return (measurements == 1 ? Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl",
                                                   "%1 measurement, %2 per second"))
                            : Tr(QT_TRANSLATE_NOOP("kalvaro::MeasurementControl",
                                                   "%1 measurements, %2 per second")))
      .arg(measurements)
      .arg(QLocale().toString(perSecond, 'f', 2));
}

MeasurementControl::MeasurementControl(AcquisitionWorker& worker, QWidget* window, QWidget* client,
                                       StatusSections& status, Handler handler)
    : QObject(window), window_(window), worker_(worker), status_(status), handler_(std::move(handler)) {
  // Below the mode group, the free room next to "Start".
  RunButton = new QPushButton("Run", client);
  RunButton->setObjectName("RunButton");
  RunButton->setGeometry(552, 121, 73, 25);
  RunButton->setToolTip("misst fortlaufend, bis Stop gedrückt wird");
  CancelButton = new QPushButton("Cancel", client);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setGeometry(552, 152, 73, 25);
  CancelButton->setToolTip("bricht die laufende Messung ab (Esc)");
  // Lock enables the button and the shortcut while an exchange runs, and disables them again at
  // its end.
  CancelButton->setEnabled(false);
  connect(CancelButton, &QPushButton::clicked, this, &MeasurementControl::Cancel);

  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &MeasurementControl::Cancel);

  // Queued also when the worker posts from this thread (a start after its
  // shut-down fails at once): the outcome comes after Start has returned.
  connect(&worker_, &AcquisitionWorker::MailArrived, this, &MeasurementControl::OnMail,
          Qt::QueuedConnection);
}

// Replaces the lists given before. The pointers are used at each Lock without a check, so none may
// be null and each must outlive its use here.
void MeasurementControl::LockWhileBusy(std::vector<QWidget*> widgets,
                                       std::vector<QAction*> actions) {
  lockedWidgets_ = std::move(widgets);
  lockedActions_ = std::move(actions);
}

void MeasurementControl::Start(int channels, const PortSettings& settings, bool run) {
  if (Busy()) return;
  state_ = State::Busy;
  run_ = run;
  hasProgress_ = false;
  // The last run's summary goes with the next start.
  ShowRun({});
  ShowState({});
  // Only a run resets these, so RunCount() still tells the last run's count after a single
  // exchange. The clock starts before the worker does, so the rate includes the time the first
  // measurement takes.
  if (run) {
    runCount_ = 0;
    lastCountMs_ = 0;
    lastRunTextMs_ = 0;
    runClock_.start();
    ShowRun(tr("Run: starting"));
    ShowState(tr("Esc stops"));
  }
  // Lock reads run_ to choose between "Run" and "Stop", so run_ must be set by now.
  Lock(true);
  // OnFinished drops outcomes with another id. One handled before this assignment would be lost
  // and the controls would stay locked, which the queued connection prevents.
  id_ = worker_.Start(channels, settings, run);
}

// On false, `done` is not called. It must not be an empty function: OnFinished recognises a fetch
// by fetched_ holding one. The last run's summary stays in the status bar.
bool MeasurementControl::Fetch(int channels, const PortSettings& settings,
                               std::function<void(const AcquisitionResult& outcome)> done) {
  if (Busy()) return false;
  state_ = State::Busy;
  run_ = false;
  hasProgress_ = false;
  ShowState({});
  fetched_ = std::move(done);
  Lock(true);
  id_ = worker_.Start(channels, settings, false);
  return true;
}

void MeasurementControl::Cancel() {
  // A second cancel does nothing. The state stays at stopping until the worker's last outcome, so
  // no new exchange can start before then.
  if (state_ != State::Busy) return;
  state_ = State::Stopping;
  worker_.Cancel(id_);
  CancelButton->setEnabled(false);
  RunButton->setEnabled(false);
  ShowState(run_ ? tr("Stopping the run ...") : tr("Cancelling ..."));
}

void MeasurementControl::OnMail() {
  AcquisitionWorker::Mail mail = worker_.TakeMail();
  // A handler's modal box runs the event loop: mail taken meanwhile waits
  // behind what came before it.
  if (!mail.Results.empty()) newestProgress_.reset();
  for (AcquisitionResult& outcome : mail.Results) inbox_.push_back(std::move(outcome));
  // Stored after the reset above, so progress that comes in the same mail as results is kept.
  if (mail.Progress) newestProgress_ = mail.Progress;
  // A nested call only queues. If B and C arrive while the handler's box for A is open, they wait
  // in inbox_, and the outer loop handles B, then C, once the box closes.
  if (handling_) return;
  handling_ = true;
  while (!inbox_.empty()) {
    const AcquisitionResult outcome = std::move(inbox_.front());
    inbox_.pop_front();
    OnFinished(outcome);
  }
  handling_ = false;
  // Progress comes after the outcomes: if one of them ended the exchange, OnProgress drops it by
  // state or id. The exchange empties the member, so the same progress is not shown twice.
  if (const auto progress = std::exchange(newestProgress_, std::nullopt)) OnProgress(*progress);
}

void MeasurementControl::OnProgress(const AcquisitionProgress& progress) {
  // While stopping, late progress must not overwrite the "Stopping" or "Cancelling" text.
  if (state_ != State::Busy || progress.id != id_) return;
  lastProgress_ = progress;
  hasProgress_ = true;
  if (run_) {
    ShowState(ProgressText(progress) + tr(" · Esc stops"));
  } else {
    ShowState(ProgressText(progress) + tr(" · Esc cancels; ") + Waits());
  }
}

void MeasurementControl::OnFinished(const AcquisitionResult& outcome) {
  if (state_ == State::Idle || outcome.id != id_) return;
  if (fetched_) {
    // A fetch: its outcome, cancelled or not, goes to its caller alone.
    if (!outcome.last) return;
    // The function is taken out and End called before `done` runs, so `done` finds the state idle
    // and may start another exchange without its settings being overwritten here.
    const auto done = std::exchange(fetched_, {});
    End();
    done(outcome);
    emit Handled();
    return;
  }
  // After a cancel nothing of the exchange is used; the worker's last word
  // ends it.
  if (state_ == State::Stopping || outcome.cancelled) {
    if (outcome.last) {
      End();
      emit Handled();
    }
    return;
  }
  // Only complete records in digital mode count towards the run; other outcomes still go to the
  // handler below.
  if (run_ && outcome.Complete() && IsDigitalMode(outcome.Status)) {
    ++runCount_;
    lastCountMs_ = runClock_.elapsed();
  }
  // The state is still busy during the handler, so a Start from within it does nothing.
  handler_(outcome, run_);
  if (outcome.last) {
    // The handler may have let a Cancel through, hence the second look at the state. With results
    // at 60, 120, 190 and 230 ms, the text is renewed at 120 and 230.
    End();
  } else if (state_ == State::Busy && runClock_.elapsed() - lastRunTextMs_ >= RunTextIntervalMs) {
    lastRunTextMs_ = runClock_.elapsed();
    ShowRun(tr("Run: %1").arg(RunSummary()));
  }
  emit Handled();
}

// Leaves run_ set, which the summary below needs; Running() also asks for Busy(), so an ended run
// does not count as running.
void MeasurementControl::End() {
  state_ = State::Idle;
  Lock(false);
  ShowState({});
  if (run_) ShowRun(tr("Run ended: %1").arg(RunSummary()));
}

// Unlocking enables each listed control, whatever its state was before the lock.
void MeasurementControl::Lock(bool busy) {
  for (QWidget* w : lockedWidgets_) w->setEnabled(!busy);
  for (QAction* a : lockedActions_) a->setEnabled(!busy);
  RunButton->setText(busy && run_ ? tr("Stop") : tr("Run"));
  // Within a run the button is its "Stop".
  RunButton->setEnabled(!busy || run_);
  CancelButton->setEnabled(busy);
  escape_->setEnabled(busy && !escapeElsewhere_);
}

void MeasurementControl::SetEscapeElsewhere(bool elsewhere) {
  escapeElsewhere_ = elsewhere;
  // Takes effect at once, also in the middle of an exchange; Lock applies the same flag at the
  // next start.
  escape_->setEnabled(Busy() && !escapeElsewhere_);
}

void MeasurementControl::ShowState(const QString& text) {
  status_.Set(StatusSection::Acquisition, text);
}

void MeasurementControl::ShowRun(const QString& text) {
  status_.Set(StatusSection::Run, text);
}

// The rate is taken up to the last counted measurement, so idle time after it does not lower the
// figure: 12 measurements, the last at 4840 ms, give 12 / 4.84 = 2.48 per second. With none
// counted the time is 0, and the test avoids dividing by it.
QString MeasurementControl::RunSummary() const {
  const double seconds = lastCountMs_ / 1000.0;
  return RunText(runCount_, seconds > 0 ? runCount_ / seconds : 0.0);
}

void MeasurementControl::Retranslate() {
  RunButton->setText(Running() ? tr("Stop") : tr("Run"));
  RunButton->setToolTip(tr("misst fortlaufend, bis Stop gedrückt wird"));
  CancelButton->setText(tr("Cancel"));
  CancelButton->setToolTip(tr("bricht die laufende Messung ab (Esc)"));
}

QString ExchangeFailureText(const AcquisitionResult& outcome, const PortSettings& settings) {
  // A port error comes before the result. Cancelling is not looked at here, so FetchChannel tests
  // for it first.
  if (!outcome.error.empty()) return SerialErrorMessage(outcome.error, outcome.failure);
  if (outcome.result == HamegResult::Ok) return {};
  return outcome.result == HamegResult::NoAnswer
             ? NoAnswerMessage(DevicePath(settings.Port), LineSpeed(settings), outcome.wakeUp)
             : TranslatedMessage(ResultText(outcome.result));
}

// Its texts are the window's, with the window's translations.
std::optional<SampleBlock> MeasurementControl::FetchChannel(int channel,
                                                           const PortSettings& settings,
                                                           QString* said) {
  // A local event loop turns Fetch's callback into a return value; the listed controls stay locked
  // while it runs.
  std::optional<AcquisitionResult> got;
  QEventLoop wait;
  if (!Fetch(channel, settings, [&](const AcquisitionResult& outcome) {
        got = outcome;
        wait.quit();
      })) {
    *said = QCoreApplication::translate("kalvaro::TSpec", "an exchange is running; let it end or cancel it first");
    return std::nullopt;
  }
  // A quit() before exec() has no effect, so the loop must not be entered once the outcome is
  // there.
  if (!got) wait.exec();
  if (got->cancelled) {
    *said = QCoreApplication::translate("kalvaro::TSpec", "cancelled");
  } else if (!got->error.empty() || got->result != HamegResult::Ok) {
    *said = ExchangeFailureText(*got, settings);
  } else if (!IsDigitalMode(got->Status)) {
    *said = QCoreApplication::translate("kalvaro::TSpec", "Scope bitte im Digitalmode betreiben");
  } else {
    const auto at = std::chrono::system_clock::to_time_t(got->Record.Source.At);
    *said = QCoreApplication::translate("kalvaro::TSpec", "CH%1 at %2")
                .arg(channel)
                .arg(QDateTime::fromSecsSinceEpoch(at).toString("HH:mm:ss"));
    return got->Record.Samples(channel);
  }
  return std::nullopt;
}

namespace {

// The returned function keeps the window pointer and a reference to `dialogs`, so both must
// outlive it.
ShowSetupDialog SetupDialog(QWidget* window, DialogHost& dialogs) {
  return [window, &dialogs](PortSettings& settings) {
    const bool ok = dialogs.ExecPortSetup(window, settings);
    // A termination signal ends the dialog's loop: the user confirmed nothing.
    if (TerminationRequested()) return SetupAnswer::Abandoned;
    return ok ? SetupAnswer::Ok : SetupAnswer::Cancel;
  };
}

void ShowComPortError(QWidget* window, DialogHost& dialogs, const EComPort& error) {
  dialogs.ShowError(window, SerialErrorMessage(error.what(), error.Failure()));
}

}  // namespace

// Only EComPort is caught; other exceptions pass to the caller.
void MeasurementControl::OpenPortAtStart(PortSettings& settings, DialogHost& dialogs) {
  try {
    SerialStartup(settings, SettingsFilePath(), worker_, SetupDialog(window_, dialogs));
  } catch (const EComPort& error) {
    ShowComPortError(window_, dialogs, error);
  }
}

void MeasurementControl::SetUpPort(PortSettings& settings, DialogHost& dialogs) {
  try {
    kalvaro::Port1Click(settings, SettingsFilePath(), worker_, SetupDialog(window_, dialogs));
  } catch (const EComPort& error) {
    ShowComPortError(window_, dialogs, error);
  }
}

void MeasurementControl::ClosePort() {
  try {
    // A running exchange is cancelled first, so the port closes at once.
    worker_.Shutdown();
    SerialShutdown(worker_);
  } catch (const EComPort&) {
    // The program is ending; there is no window left to report it in.
  }
}

}  // namespace kalvaro
