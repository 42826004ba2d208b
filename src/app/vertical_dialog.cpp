/*
 * Edits a working copy of both channels' vertical settings, settings_, so the caller's choice
 * stays untouched until ShowVerticalSettings copies the result back on OK. Codes per division go
 * into settings_ as soon as they are typed or calibrated, one figure for each volts/div step. The
 * step, probe and coupling stay in their widgets until Read lays them over settings_.
 * RunCalibration works on the record in records_, which FetchRecord can replace with one the
 * dialog holds, and its result lands in the same table as a typed figure.
 */
#include "app/vertical_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kalvaro {
namespace {

const char* const ChannelNames[] = {"CH1", "CH2"};

}  // namespace

// The records are taken over as pointers, so the caller's sample blocks must outlive the dialog.
VerticalDialog::VerticalDialog(const VerticalChoice& choice, QWidget* parent)
    : QDialog(parent), settings_(choice.Channels), records_(choice.Records), fetch_(choice.Fetch) {
  setWindowTitle(tr("Vertical settings"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  // Row 0 of the grid holds the channel names, so label r stands in row r + 1; the fields below
  // are placed in rows 1 to 4 in this same order.
  const QString rows[] = {tr("Volts/div"), tr("Probe"), tr("Codes/div"), tr("Coupling")};
  for (int r = 0; r < 4; ++r) grid->addWidget(new QLabel(rows[r], this), r + 1, 0);
  for (int c = 0; c < 2; ++c) {
    ChannelFields& f = Fields[c];
    const VerticalSettings& v = settings_[c];
    grid->addWidget(new QLabel(ChannelNames[c], this), 0, c + 1, Qt::AlignHCenter);

    f.VoltsPerDiv = new QComboBox(this);
    for (double step : VoltsPerDivSteps) {
      f.VoltsPerDiv->addItem(QString::fromStdString(VoltsPerDivText(step)));
    }
    // The items follow VoltsPerDivSteps, so the box's index is the Step itself, and also the index
    // into StepCodesPerDiv.
    f.VoltsPerDiv->setCurrentIndex(v.Step);
    grid->addWidget(f.VoltsPerDiv, 1, c + 1);

    f.Probe = new QComboBox(this);
    f.Probe->setEditable(true);
    f.Probe->addItems({"x1", "x10", "x100"});
    // In an editable box this sets the text, so a factor that is not among the three items is
    // shown too.
    f.Probe->setCurrentText(QString::fromStdString(ProbeText(v.Probe)));
    grid->addWidget(f.Probe, 2, c + 1);

    auto* codes = new QHBoxLayout;
    f.CodesPerDiv = new QDoubleSpinBox(this);
    f.CodesPerDiv->setRange(1, 1000);
    f.CodesPerDiv->setDecimals(2);
    f.CodesState = new QLabel(this);
    codes->addWidget(f.CodesPerDiv);
    codes->addWidget(f.CodesState);
    grid->addLayout(codes, 3, c + 1);

    f.Coupling = new QComboBox(this);
    f.Coupling->addItems({"DC", "AC"});
    f.Coupling->setCurrentIndex(v.Couple == Coupling::Dc ? 0 : 1);
    grid->addWidget(f.Coupling, 4, c + 1);

    // The signals are connected only once the fields are filled: setRange above lifts the spin box
    // from 0 to 1 and emits valueChanged, which CodesEdited would have stored as the step's
    // figure.
    ShowCodes(c);
    connect(f.VoltsPerDiv, &QComboBox::currentIndexChanged, this, [this, c] { ShowCodes(c); });
    connect(f.CodesPerDiv, &QDoubleSpinBox::valueChanged, this, [this, c] { CodesEdited(c); });
    // Both factors are parsed whichever was edited, since one bad text must hold back OK for the
    // whole dialog. Ok1 and Calibrate1 are still null here and are made further down, so no probe
    // text may change before the constructor has made them.
    connect(f.Probe, &QComboBox::editTextChanged, this, [this] {
      const bool valid = ParseProbe(Fields[0].Probe->currentText().toStdString()) &&
                         ParseProbe(Fields[1].Probe->currentText().toStdString());
      Ok1->setEnabled(valid);
      Calibrate1->setEnabled(valid);
    });
  }

  auto* box = new QGroupBox(tr("Calibrate from a known signal"), this);
  auto* form = new QFormLayout(box);
  CalChannel = new QComboBox(box);
  CalChannel->addItems({"CH1", "CH2"});
  form->addRow(tr("Channel"), CalChannel);
  CalShape = new QComboBox(box);
  // RunCalibration goes by the index, not the translated text: 0 is the square wave, 1 the sine.
  // The same holds for CalMeasure below, with 0 for peak to peak.
  CalShape->addItems({tr("Square wave (calibrator)"), tr("Sine")});
  form->addRow(tr("Signal"), CalShape);
  auto* value = new QHBoxLayout;
  CalValue = new QDoubleSpinBox(box);
  CalValue->setRange(0, 1000);
  CalValue->setDecimals(4);
  CalValue->setValue(1.0);
  CalValue->setSuffix(QStringLiteral(" V"));
  CalMeasure = new QComboBox(box);
  CalMeasure->addItems({tr("peak to peak"), tr("RMS")});
  value->addWidget(CalValue);
  value->addWidget(CalMeasure);
  form->addRow(tr("Value at the probe tip"), value);
  Calibrate1 = new QPushButton(tr("Calibrate"), box);
  CalResult = new QLabel(box);
  CalResult->setWordWrap(true);
  // Without a fetch function Fetch1 stays null; FetchRecord, which uses it unchecked, is reached
  // only through that button.
  if (fetch_) {
    // The record to calibrate on is fetched from here, of the channel chosen,
    // whatever the window's mode.
    Fetch1 = new QPushButton(tr("Fetch record"), box);
    auto* actions = new QHBoxLayout;
    actions->addWidget(Fetch1);
    actions->addWidget(Calibrate1);
    form->addRow(actions);
    CalResult->setText(
        tr("Put the known signal on the channel, set its volts/div above as on the "
           "oscilloscope (calibrated, no variable gain), press \"Fetch record\", then "
           "\"Calibrate\"."));
    connect(Fetch1, &QPushButton::clicked, this, &VerticalDialog::FetchRecord);
  } else {
    form->addRow(Calibrate1);
    CalResult->setText(
        tr("Put the known signal on the channel, set its volts/div above as on the "
           "oscilloscope (calibrated, no variable gain), press \"Start\", then \"Calibrate\"."));
  }
  form->addRow(CalResult);
  layout->addWidget(box);
  connect(Calibrate1, &QPushButton::clicked, this, &VerticalDialog::RunCalibration);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Ok1 = buttons->button(QDialogButtonBox::Ok);
  // Set through tr, the captions come from the program's translation and not from Qt's own for its
  // standard buttons.
  Ok1->setText(tr("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Works on a copy with the step the box shows, so that the figure and its state are those of that
// step while settings_ keeps its own Step.
void VerticalDialog::ShowCodes(int channel) {
  ChannelFields& f = Fields[channel];
  VerticalSettings v = settings_[channel];
  v.Step = f.VoltsPerDiv->currentIndex();
  // Unblocked, setValue would call CodesEdited, which would store the shown figure, rounded to two
  // decimals, over the step's entry merely because another step was chosen.
  const QSignalBlocker block(f.CodesPerDiv);
  f.CodesPerDiv->setValue(v.CodesPerDiv());
  f.CodesState->setText(v.Calibrated() ? tr("calibrated") : tr("default"));
}

// Only the entry of the step now shown changes; the other steps keep theirs. ShowCodes then brings
// the state label up to date.
void VerticalDialog::CodesEdited(int channel) {
  ChannelFields& f = Fields[channel];
  settings_[channel].StepCodesPerDiv[f.VoltsPerDiv->currentIndex()] = f.CodesPerDiv->value();
  ShowCodes(channel);
}

VerticalSettings VerticalDialog::Read(int channel) const {
  const ChannelFields& f = Fields[channel];
  VerticalSettings v = settings_[channel];
  v.Step = f.VoltsPerDiv->currentIndex();
  // A text that does not parse leaves the probe factor from settings_ in place.
  if (const auto probe = ParseProbe(f.Probe->currentText().toStdString())) v.Probe = *probe;
  v.Couple = f.Coupling->currentIndex() == 0 ? Coupling::Dc : Coupling::Ac;
  return v;
}

std::array<VerticalSettings, 2> VerticalDialog::Settings() const {
  return {Read(0), Read(1)};
}

void VerticalDialog::FetchRecord() {
  const int channel = CalChannel->currentIndex();
  // Both buttons are off while fetch_ runs, so that no second fetch or calibration can start
  // within it if it processes events.
  Fetch1->setEnabled(false);
  Calibrate1->setEnabled(false);
  CalResult->setText(tr("Fetching a record of %1...").arg(ChannelNames[channel]));
  QString said;
  // The fetch counts channels from 1, the arrays here from 0: index 1 asks for channel 2.
  const std::optional<SampleBlock> record = fetch_(channel + 1, &said);
  Fetch1->setEnabled(true);
  Calibrate1->setEnabled(true);
  if (!record) {
    CalResult->setText(tr("No record fetched: %1").arg(said));
    return;
  }
  // The samples are copied into the dialog because `record` ends with this function, and records_
  // then points at the copy instead of the caller's block. A failed fetch has returned above, so
  // an earlier record can still be calibrated on.
  fetched_[channel] = *record;
  records_[channel] = &fetched_[channel];
  CalResult->setText(tr("Fetched %1 (for the calibration only). Now press \"Calibrate\".")
                         .arg(said));
}

void VerticalDialog::RunCalibration() {
  const int channel = CalChannel->currentIndex();
  const QString name = ChannelNames[channel];
  const SampleBlock* record = records_[channel];
  if (!record) {
    CalResult->setText(tr("%1 not calibrated: there is no record of it yet; press \"Start\" with "
                          "the known signal on its input.")
                           .arg(name));
    return;
  }
  // Read, not settings_, so that the step and probe now in the fields count before OK is pressed.
  const VerticalSettings v = Read(channel);
  const Calibration c = Calibrate(
      *record, CalShape->currentIndex() == 0 ? KnownShape::Square : KnownShape::Sine,
      CalMeasure->currentIndex() == 0 ? KnownMeasure::PeakToPeak : KnownMeasure::Rms,
      CalValue->value(), v, [](const char* english) {
        return QCoreApplication::translate("kalvaro::Volts", english).toStdString();
      });
  if (!c.Ok) {
    CalResult->setText(tr("%1 not calibrated: %2.").arg(name, QString::fromStdString(c.Reason)));
    return;
  }
  // Only the step calibrated at gets the figure, and in full: 25.128 is stored as such while the
  // box shows 25.13. A refusal has returned before this and changes no figure.
  settings_[channel].StepCodesPerDiv[v.Step] = c.CodesPerDiv;
  ShowCodes(channel);
  CalResult->setText(tr("%1 calibrated at %2/div: %3 codes/div (the record spans %4 codes peak "
                        "to peak).")
                         .arg(name, QString::fromStdString(VoltsPerDivText(v.VoltsPerDiv())),
                              QLocale().toString(c.CodesPerDiv, 'f', 2),
                              QLocale().toString(c.CodesPeakToPeak, 'f', 1)));
}

// On Cancel `choice` is left as it was, calibrations made meanwhile included; on OK only Channels
// is replaced.
bool ShowVerticalSettings(VerticalChoice& choice, QWidget* parent) {
  VerticalDialog dialog(choice, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice.Channels = dialog.Settings();
  return true;
}

}  // namespace kalvaro
