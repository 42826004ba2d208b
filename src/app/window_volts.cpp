// The window's levels in volts: the oscilloscope's vertical settings per
// channel ("Vertical settings..."), the unit of levels (the "Units" menu) and
// what they change: the dB view's level labels and traces, the marker
// readouts, the measurements panel, the export and the view settings kept.
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <numeric>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/measurement_control.h"
#include "app/texts.h"
#include "app/sa.h"
#include "app/vertical_dialog.h"
#include "app/view_settings.h"
#include "display/db_grid.h"
#include "display/marker_readout.h"
#include "display/number_text.h"
#include "scope/port_device.h"
#include "scope/port_settings.h"
#include "scope/protocol.h"

namespace kalvaro {
void TSpec::VerticalSettingsClick() {
  VerticalChoice choice;
  choice.Channels = Session.Vertical;
  // The records to calibrate on: channel 1's last (measured or loaded), and
  // channel 2's once the oscilloscope has sent one (a measurement of
  // channel 1 alone leaves it zeros, which is no record to calibrate on).
  if (Newest1.Has1) choice.Records[0] = &Newest1.Samples1;
  if (Newest2.Has2) choice.Records[1] = &Newest2.Samples2;
  // The dialog fetches a record of the channel it calibrates itself, in any
  // mode; the record goes to the dialog alone, never to the plot, the
  // averages or the history.
  choice.Fetch = [this](int channel, QString* said) -> std::optional<SampleBlock> {
    std::optional<AcquisitionResult> got;
    QEventLoop wait;
    if (!measurement_->Fetch(channel, ComPortSettings, [&](const AcquisitionResult& outcome) {
          got = outcome;
          wait.quit();
        })) {
      *said = tr("an exchange is running; let it end or cancel it first");
      return std::nullopt;
    }
    if (!got) wait.exec();
    if (got->cancelled) {
      *said = tr("cancelled");
    } else if (!got->error.empty()) {
      *said = SerialErrorMessage(got->error, got->failure);
    } else if (got->result == HamegResult::NoAnswer) {
      *said = NoAnswerMessage(DevicePath(ComPortSettings.Port), LineSpeed(ComPortSettings),
                              got->wakeUp);
    } else if (got->result != HamegResult::Ok) {
      *said = TranslatedMessage(ResultText(got->result));
    } else if (!IsDigitalMode(got->Status)) {
      *said = tr("Scope bitte im Digitalmode betreiben");
    } else {
      const auto at = std::chrono::system_clock::to_time_t(got->Record.Source.At);
      *said = tr("CH%1 at %2")
                  .arg(channel)
                  .arg(QDateTime::fromSecsSinceEpoch(at).toString("HH:mm:ss"));
      return got->Record.Samples(channel);
    }
    return std::nullopt;
  };
  if (!dialogs_.ExecVerticalSettings(this, choice)) return;
  Session.Vertical = choice.Channels;
  Redraw();
  UpdateMeasurements();
}

void TSpec::UnitChange() {
  Redraw();
  UpdateMeasurements();
}

}  // namespace kalvaro
