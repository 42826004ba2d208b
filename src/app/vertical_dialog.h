// "Vertical settings...": per channel the oscilloscope's volts/div, the probe
// factor, the codes per division and the coupling, and the calibration of the
// codes per division from the last record of a known signal. Applied only on
// "OK".
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "dsp/volts.h"
#include "kalvaro/types.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kalvaro {

// What the dialog shows and, on OK, gives back.
struct VerticalChoice {
  std::array<VerticalSettings, 2> Channels;
  // The last record of each channel, to calibrate on; null when there is none.
  std::array<const SampleBlock*, 2> Records{};
  // Fetches a record of channel 1 or 2 from the oscilloscope for the dialog
  // alone (it enters no plot, average or history): its samples and what was
  // fetched ("channel 2 at 14:02:31"), or nothing with the reason in `said`.
  // Empty: the dialog offers no fetch.
  std::function<std::optional<SampleBlock>(int channel, QString* said)> Fetch;
};

class VerticalDialog : public QDialog {
  Q_OBJECT

 public:
  VerticalDialog(const VerticalChoice& choice, QWidget* parent = nullptr);

  // The settings as the dialog's fields stand, calibrations included.
  std::array<VerticalSettings, 2> Settings() const;

  struct ChannelFields {
    QComboBox* VoltsPerDiv = nullptr;
    QComboBox* Probe = nullptr;  // editable: "x10" or any factor
    QDoubleSpinBox* CodesPerDiv = nullptr;
    QLabel* CodesState = nullptr;  // "default" or "calibrated"
    QComboBox* Coupling = nullptr;
  };
  std::array<ChannelFields, 2> Fields;
  // The calibration: channel, known signal, its value in volts, peak to peak
  // or RMS, the button, and the result or the reason for a refusal.
  QComboBox* CalChannel = nullptr;
  QComboBox* CalShape = nullptr;
  QDoubleSpinBox* CalValue = nullptr;
  QComboBox* CalMeasure = nullptr;
  QPushButton* Fetch1 = nullptr;  // "Fetch record": only where the window offers it
  QPushButton* Calibrate1 = nullptr;
  QLabel* CalResult = nullptr;
  QPushButton* Ok1 = nullptr;

 private:
  void ShowCodes(int channel);
  void CodesEdited(int channel);
  void RunCalibration();
  void FetchRecord();
  VerticalSettings Read(int channel) const;

  std::array<VerticalSettings, 2> settings_;
  std::array<const SampleBlock*, 2> records_;
  std::function<std::optional<SampleBlock>(int, QString*)> fetch_;
  std::array<SampleBlock, 2> fetched_{};
};

// Shows the dialog modally; on OK applies its settings to `choice` and returns true.
bool ShowVerticalSettings(VerticalChoice& choice, QWidget* parent = nullptr);

}  // namespace kalvaro
