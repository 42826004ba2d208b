// The window's levels in volts: the oscilloscope's vertical settings per
// channel ("Vertical settings..."), the unit of levels (the "Units" menu) and
// what they change: the dB view's level labels and traces, the marker
// readouts, the measurements panel and the export (display/instrument.h).
#include <QAction>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/measurement_control.h"
#include "app/sa.h"
#include "app/vertical_dialog.h"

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
  choice.Fetch = [this](int channel, QString* said) {
    return measurement_->FetchChannel(channel, ComPortSettings, said);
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
