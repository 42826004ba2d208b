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
namespace {

// Inverts 20·log10(m): 0 dBFS gives 1.0 and -20 dBFS gives 0.1. The volt and unit conversions
// below take this linear fraction of full scale instead of decibels.
double MagnitudeOfDbfs(double dbfs) {
  return std::pow(10.0, dbfs / 20);
}

// A channel's settings kept as one text: "VOLTS/DIV;PROBE;DC|AC" and then
// "VOLTS/DIV=CODES" for each volts/div calibrated.
QString VerticalKey(const VerticalSettings& v) {
  // VerticalFromKey reads these three parts by position, so their order is part of the stored
  // format; the calibrations may follow in any number.
  QStringList parts{QString::number(v.VoltsPerDiv()), QString::number(v.Probe),
                    v.Couple == Coupling::Dc ? "DC" : "AC"};
  for (std::size_t i = 0; i < VoltsPerDivSteps.size(); ++i) {
    // Zero stands for a step without calibration. It is left out here and keeps its default when
    // the text is read back.
    if (v.StepCodesPerDiv[i] > 0) {
      parts << QString::number(VoltsPerDivSteps[i]) + "=" + QString::number(v.StepCodesPerDiv[i]);
    }
  }
  return parts.join(';');
}

// All or nothing: the first malformed part gives nullopt, so a caller never gets half-read
// settings. A step that is listed twice keeps its last value.
std::optional<VerticalSettings> VerticalFromKey(const QString& text) {
  const QStringList parts = text.split(';');
  if (parts.size() < 3) return std::nullopt;
  VerticalSettings v;
  bool ok = false;
  const auto step = VoltsPerDivStep(parts[0].toDouble(&ok));
  if (!ok || !step) return std::nullopt;
  v.Step = *step;
  v.Probe = parts[1].toDouble(&ok);
  if (!ok || !(v.Probe > 0) || !std::isfinite(v.Probe)) return std::nullopt;
  if (parts[2] != "DC" && parts[2] != "AC") return std::nullopt;
  v.Couple = parts[2] == "DC" ? Coupling::Dc : Coupling::Ac;
  for (qsizetype i = 3; i < parts.size(); ++i) {
    const QStringList pair = parts[i].split('=');
    if (pair.size() != 2) return std::nullopt;
    const auto at = VoltsPerDivStep(pair[0].toDouble(&ok));
    if (!ok || !at) return std::nullopt;
    const double codes = pair[1].toDouble(&ok);
    // NaN fails the negated comparison and infinity the upper limit; exactly 1e6 still passes.
    if (!ok || !(codes > 0) || codes > 1e6) return std::nullopt;
    v.StepCodesPerDiv[*at] = codes;
  }
  return v;
}

}  // namespace

const VerticalSettings& TSpec::VerticalOf(AnalysedChannel channel) const {
  // "CH1 - 2" is read on channel 1's scale.
  return vertical_[channel == AnalysedChannel::Ch2 ? 1 : 0];
}

// The dialog works on a copy of the settings, while the records are handed over as pointers into
// the window's own newest samples. The fetch function refers to this window and blocks in a local
// event loop until the exchange reports.
void TSpec::VerticalSettingsClick() {
  VerticalChoice choice;
  choice.Channels = vertical_;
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
    // The callback writes to locals of this function by reference, which works because the
    // function waits below for the outcome before it returns.
    if (!measurement_->Fetch(channel, ComPortSettings, [&](const AcquisitionResult& outcome) {
          got = outcome;
          wait.quit();
        })) {
      *said = tr("an exchange is running; let it end or cancel it first");
      return std::nullopt;
    }
    // The callback may already have run inside Fetch. A quit() before exec() has no effect, so
    // entering the loop then would wait for an end that has already come.
    if (!got) wait.exec();
    // The order matters: the status byte is looked at only once cancellation, port errors and a
    // bad result are ruled out.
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
      // The text is set on success too, so the caller tells success by the returned samples, not
      // by an empty message.
      return got->Record.Samples(channel);
    }
    return std::nullopt;
  };
  if (!dialogs_.ExecVerticalSettings(this, choice)) return;
  vertical_ = choice.Channels;
  Redraw();
  UpdateMeasurements();
}

void TSpec::UnitChange() {
  Redraw();
  UpdateMeasurements();
}

void TSpec::ApplyLevelUnit() {
  const LevelUnit unit = Analysis1->Unit();
  // The factor 1.0 is the magnitude at 0 dBFS; 0 marks an axis that is not in volts.
  View.VoltsAtFullScale =
      unit == LevelUnit::Volts ? Vrms(1.0, VerticalOf(axisChannel_)) : 0;  // the level axis' volts
  // Both are cleared because a unit chosen earlier may have left its label function and mark in
  // the plot.
  if (unit == LevelUnit::Dbfs) {
    Plot1.LevelText = nullptr;
    Plot1.LevelMark.clear();
    return;
  }
  // Copied, since the label function stays in the plot after this call; changed settings reach the
  // labels only when this runs again.
  const VerticalSettings v = VerticalOf(axisChannel_);
  const QString separator = Plot1.DecimalSeparator;
  Plot1.LevelText = [unit, v, separator](double dbfs) {
    // Volts are not linear in decibels, so each label is converted by itself. The other units only
    // shift the scale: with an offset of 6, -20 dBFS reads -14.0.
    if (unit == LevelUnit::Volts) {
      return QString::fromStdString(FormatVolts(Vrms(MagnitudeOfDbfs(dbfs), v)));
    }
    return NumberText(dbfs + DbOffset(unit, v), 1, UnitSymbol(unit), separator);
  };
  Plot1.LevelMark = Uncalibrated(unit, v) ? QString(UncalMark) : QString();
}

// The axis is labelled for one channel, so another channel's trace is moved by the difference of
// the offsets: 10 dB against the axis channel's 4 dB gives 6 dB. The axis channel itself gets 0.
double TSpec::TraceShiftDb(AnalysedChannel channel) const {
  const LevelUnit unit = Analysis1->Unit();
  if (unit == LevelUnit::Dbfs) return 0;
  return DbOffset(unit, VerticalOf(channel)) - DbOffset(unit, VerticalOf(axisChannel_));
}

LevelFormat TSpec::ReadingFormat(AnalysedChannel channel) const {
  const LevelUnit unit = Analysis1->Unit();
  if (unit == LevelUnit::Dbfs) return {};
  const VerticalSettings v = VerticalOf(channel);
  // The second function takes both end levels, because a decibel difference alone does not
  // determine a difference in volts.
  return {[unit, v](double dbfs) {
            return QString::fromStdString(LevelText(unit, MagnitudeOfDbfs(dbfs), v));
          },
          [unit, v](double from, double to) {
            return QString::fromStdString(
                DeltaText(unit, MagnitudeOfDbfs(from), MagnitudeOfDbfs(to), v));
          }};
}

// Each line begins with its line break, so the result can be appended to other text, and in dBFS
// it adds nothing.
std::string TSpec::VoltsLines(AnalysedChannel channel) const {
  const LevelUnit unit = Analysis1->Unit();
  if (unit == LevelUnit::Dbfs) return {};
  const VerticalSettings& v = VerticalOf(channel);
  const Measurements& m = ShownPipeline().Channel(channel).Figures();
  const std::string uncal = v.Calibrated() ? "" : std::string(" ") + UncalMark;
  std::string text = "\n" + tr("Vertical: %1").arg(QString::fromStdString(VerticalText(v)))
                                .toStdString();
  if (m.HasFundamental) {
    const double magnitude = MagnitudeOfDbfs(m.Fundamental.Dbfs);
    text += "\n" + tr("Fundamental %1, %2")
                       .arg(QString::fromStdString(FormatVolts(Vrms(magnitude, v)) + "rms"),
                            QString::fromStdString(LevelText(LevelUnit::Dbv, magnitude, v)))
                       .toStdString();
    // dBV and volts already stand in the line above, so only a further unit is added.
    if (unit != LevelUnit::Dbv && unit != LevelUnit::Volts) {
      text += ", " + LevelText(unit, magnitude, v);
    }
  }
  // The DC level of the last record, which AC coupling has taken away.
  if (v.Couple == Coupling::Dc && channel != AnalysedChannel::Difference) {
    const SampleBlock& samples = Record.Samples(channel);
    // Stops at SampleCount because the block's last two entries stay 0 and would pull the mean
    // down: a constant 128 would give 127.875 over all 2050.
    const double mean =
        std::accumulate(samples.begin(), samples.begin() + SampleCount, 0.0) / SampleCount;
    text += "\n" + tr("DC %1").arg(QString::fromStdString(FormatVolts(DcVolts(mean, v)) + uncal))
                        .toStdString();
  }
  // Max hold figures get no noise line.
  if (m.Valid && !m.MaxHold) {
    text += "\n" + tr("Noise %1").arg(QString::fromStdString(DensityText(
                                          BandNoiseDensity(m.NoisePower, m.BinHz), v)))
                       .toStdString();
  }
  return text;
}

void TSpec::AddVoltsViewKeys() {
  ViewSettings& s = *viewSettings_;
  AnalysisMenu& a = *Analysis1;
  s.Add({"Unit", [&a] { return QString(UnitName(a.Unit())); },
         [&a](const QVariant& value) {
           const auto unit = UnitByName(value.toString().toStdString());
           if (!unit) return false;
           // The unit's enum value is the index here, so the menu's actions must stand in the
           // order of LevelUnit.
           a.Units[static_cast<std::size_t>(*unit)]->setChecked(true);
           return true;
         },
         [&a] { a.Units[0]->setChecked(true); }});
  // The functions are kept after the loop ends, hence c is captured by value. The keys are
  // "Vertical1" and "Vertical2" for indices 0 and 1.
  for (int c = 0; c < 2; ++c) {
    s.Add({QString("Vertical%1").arg(c + 1), [this, c] { return VerticalKey(vertical_[c]); },
           [this, c](const QVariant& value) {
             const auto v = VerticalFromKey(value.toString());
             // A text that does not parse leaves the channel's present settings untouched.
             if (v) vertical_[c] = *v;
             return v.has_value();
           },
           [this, c] { vertical_[c] = VerticalSettings{}; }});
  }
}

}  // namespace kalvaro
