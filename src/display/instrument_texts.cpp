// The instrument's presenters: the measurements panel and its volts lines,
// the average, the report, the export's table and the note of a save, made
// from the state through the one formatter.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <numeric>

#include "display/colors.h"
#include "display/frequency_label.h"
#include "display/instrument.h"
#include "display/markers.h"
#include "display/number_text.h"
#include "display/trace.h"

namespace kalvaro {
namespace {

// Inverse of the dBFS scale for amplitudes: 0 gives 1, -20 gives 0.1 and -40 gives 0.01. The volts
// formatters take such a magnitude, not decibels.
double MagnitudeOfDbfs(double dbfs) {
  return std::pow(10.0, dbfs / 20);
}

// A TColor keeps red in its lowest byte and blue in its third, the reverse of Qt's usual RGB
// order: 0xFF8000 becomes red 0, green 128, blue 255.
QColor ColourOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Looks the text up in the captions' own translation context, which the class's tr() does not
// search. A caption without a translation comes back unchanged.
QString Caption(const char* caption) {
  return QCoreApplication::translate("kalvaro::Captions", caption);
}

}  // namespace

// An empty result stands for "no averaging"; Report turns it into "off".
QString Instrument::AverageText(const InstrumentChoices& c) const {
  // A past record shown is analysed alone.
  if (c.Average == AverageMode::Off || PastRecordShown()) return {};
  // Before anything is drawn the mode's first channel stands in, since front() of an empty vector
  // is undefined.
  const AnalysedChannel channel = drawn_.empty() ? FirstChannel(c.Mode) : drawn_.front();
  // The live pipeline is right here, because a past record has already returned above.
  const int count = Pipeline.Channel(channel).Records();
  // Two whole sentences rather than an added "s", so that each can be translated by itself. A
  // count of 0 takes the plural.
  return (count == 1 ? tr("%1: %2 record") : tr("%1: %2 records"))
      .arg(Caption(AverageCaption(c.Average)))
      .arg(count);
}

// For each channel drawn, the figures' report comes first and its volts lines directly after it.
// With nothing drawn, only the heading of a past record can remain.
std::string Instrument::MeasurementsBody(LevelUnit unit, const Words& words) const {
  std::string text;
  if (const KeptRecord* past = Memory.Recalled()) {
    text = QCoreApplication::translate(
               "kalvaro::WaterfallDock",
               "Past record %1 of %2: that record alone, no average, no interval")
               .arg(past->Number)
               .arg(past->Time)
               .toStdString() +
           "\n\n";
  }
  std::vector<AnalysedChannel> shown;
  // A channel may stand in drawn_ more than once, but gets one block, at its first place: Ch1,
  // Ch2, Ch1 gives two blocks.
  for (const AnalysedChannel channel : drawn_) {
    if (std::find(shown.begin(), shown.end(), channel) != shown.end()) continue;
    shown.push_back(channel);
    // The names are only marked for translation here and translated at each use, so a change of
    // language takes effect. They are indexed by AnalysedChannel and must keep the enum's order.
    static const char* const Names[] = {QT_TR_NOOP("Channel 1"), QT_TR_NOOP("Channel 2"),
                                        QT_TR_NOOP("Channel 1 - 2")};
    // The channel was added to the list just above, so the separating line break starts with the
    // second one.
    if (shown.size() > 1) text += "\n";
    const ChannelAnalysis& analysis = ShownPipeline().Channel(channel);
    text += MeasurementsReport(tr(Names[static_cast<int>(channel)]).toStdString(), analysis.Figures(),
                               analysis.History(), words);
    text += VoltsLines(unit, channel);
  }
  return text;
}

// Each line starts with its own line break, so the result can be appended straight to the figures,
// and an empty result leaves no gap.
std::string Instrument::VoltsLines(LevelUnit unit, AnalysedChannel channel) const {
  if (unit == LevelUnit::Dbfs) return {};
  const VerticalSettings& v = VerticalOf(channel);
  const Measurements& m = ShownPipeline().Channel(channel).Figures();
  // Needed for the DC line: FormatVolts gets a bare number and cannot know whether the settings
  // are calibrated.
  const std::string uncal = v.Calibrated() ? "" : std::string(" ") + UncalMark;
  std::string text = "\n" + tr("Vertical: %1").arg(QString::fromStdString(VerticalText(v)))
                                .toStdString();
  if (m.HasFundamental) {
    const double magnitude = MagnitudeOfDbfs(m.Fundamental.Dbfs);
    text += "\n" + tr("Fundamental %1, %2")
                       .arg(QString::fromStdString(FormatVolts(Vrms(magnitude, v)) + "rms"),
                            QString::fromStdString(LevelText(LevelUnit::Dbv, magnitude, v)))
                       .toStdString();
    // Volts and dBV are already in the line, so only another unit adds a third value.
    if (unit != LevelUnit::Dbv && unit != LevelUnit::Volts) {
      text += ", " + LevelText(unit, magnitude, v);
    }
  }
  // The DC level of the record shown, which AC coupling has taken away.
  if (v.Couple == Coupling::Dc && channel != AnalysedChannel::Difference) {
    // Taken from the record shown, so the DC level belongs to the same record as the figures
    // above, a past one included.
    const SampleBlock& samples = ShownRecord().Samples(channel);
    // The start value 0.0 makes the sum a double; an integer 0 would cut every partial sum to a
    // whole number and then divide as integers.
    const double mean =
        std::accumulate(samples.begin(), samples.begin() + SampleCount, 0.0) / SampleCount;
    text += "\n" + tr("DC %1").arg(QString::fromStdString(FormatVolts(DcVolts(mean, v)) + uncal))
                        .toStdString();
  }
  // A noise density needs an average power. A max hold keeps the highest values instead, so it
  // gets no noise line.
  if (m.Valid && !m.MaxHold) {
    text += "\n" + tr("Noise %1").arg(QString::fromStdString(DensityText(
                                          BandNoiseDensity(m.NoisePower, m.BinHz), v)))
                       .toStdString();
  }
  return text;
}

// Describes the picture as it stands: axis and settings first, then the traces, the markers and
// the legend. With no channel drawn the settings are still filled in.
ReportContent Instrument::Report(const InstrumentChoices& c,
                                 const std::vector<HarmonicMark>& harmonics) const {
  ReportContent r;
  r.When = QDateTime::currentDateTime();
  r.Source = DataSource.isEmpty() ? tr("nothing measured or loaded yet") : DataSource;
  r.BinWidth = Plot1.BinWidth;
  r.Db = c.Db;
  // The axis is taken from the view rather than from the choices alone, as the view can hold a
  // level range of its own.
  const LevelRange level = View.LevelOf(c.DbPerDivision);
  r.DbPerDivision = level.DbPerDivision;
  r.TopDb = level.TopDb;
  r.LevelText = Plot1.LevelText;  // the plot's unit
  r.TopMagnitude = level.TopMagnitude;
  r.MagnitudePerDivision = level.MagnitudePerDivision;
  const QString& separator = Plot1.DecimalSeparator;
  const int code = ShownRecord().TimebaseCode;
  // Only the low five bits of the code are shown: 0x25 reads as 5. The first arg() fills %1, so
  // the pair after it lands in %2 and %3.
  r.Settings << tr("Timebase: code %1, %2; bin width %3")
                    .arg(code & 0x1F)
                    .arg(TimePerDivisionText(Plot1.BinWidth),
                         FrequencyLabel(Plot1.BinWidth, 5, separator).ToQString());
  // Indexed by ChannelMode, so the order must follow that enum.
  static const char* const Modes[] = {QT_TR_NOOP("CH 1"), QT_TR_NOOP("CH 2"), QT_TR_NOOP("CH1 u 2"),
                                      QT_TR_NOOP("CH1 - 2")};
  const auto onOff = [](bool option) { return option ? tr("on") : tr("off"); };
  r.Settings << tr("Mode: %1; Setup: Input-AVR %2, remove DC %3, high pass filter %4")
                    // The mode as its item reads ("&&" shows as "&").
                    .arg(tr(Modes[static_cast<int>(c.Mode)]).replace("&&", "&"),
                         onOff(c.Options.InputAVR), onOff(c.Options.RemoveDC),
                         onOff(c.Options.HighPass));
  r.Settings << tr("Window: %1").arg(Caption(InfoOf(c.Window).Caption));
  const QString average = AverageText(c);
  r.Settings << tr("Averaging: %1").arg(average.isEmpty() ? tr("off") : average);
  // Both ends are included, hence the + 1 below: bins 10 to 19 are 10 bins.
  const auto [first, last] = View.BinsShown();
  r.FirstBin = first;
  const int bins = last - first + 1;
  r.Settings << tr("Span: %1 to %2 (bins %3 to %4)")
                    .arg(FrequencyLabel(r.FirstBin * r.BinWidth, 5, separator).ToQString(),
                         FrequencyLabel((r.FirstBin + bins - 1) * r.BinWidth, 5, separator)
                             .ToQString())
                    .arg(r.FirstBin)
                    .arg(r.FirstBin + bins - 1);
  // The order of the cases matters: a linear volts axis is also a dB view, and a chosen level
  // range must be caught before the plain dB text, which names no top.
  r.Settings << tr("View: %1")
                    .arg(r.Db && level.Linear()
                             ? tr("levels in V, %1 a row from %2 at the top")
                                   .arg(QString::fromStdString(FormatVolts(
                                            level.MagnitudePerDivision * View.VoltsAtFullScale)),
                                        QString::fromStdString(FormatVolts(
                                            level.TopMagnitude * View.VoltsAtFullScale)))
                         : r.Db && View.Level
                             ? tr("dB, %1 dB/div from %2 dBFS at the top")
                                   .arg(r.DbPerDivision)
                                   .arg(r.TopDb)
                         : r.Db ? tr("dB, %1 dB/div").arg(r.DbPerDivision)
                         : c.AutoAmplitude
                             ? tr("linear, automatic amplitude (AAR)")
                             : tr("linear, amplitude %1").arg(c.Amplitude));

  // The references the view draws (the linear view on its first trace's
  // scale), under the live traces.
  if ((r.Db || linearRatio_) && c.References != nullptr) {
    // Added before the channels, so that the live traces follow them. In the linear view the
    // condition above also guarantees that linearRatio_ holds a value.
    for (const ReferenceTrace& reference : *c.References) {
      if (!reference.Shown) continue;
      ReportTrace trace;
      trace.Colour = ColourOf(reference.Colour);
      trace.Name = tr("Reference %1").arg(reference.Name);
      trace.Dashed = true;
      const double shift = ReferenceShiftDb(c.Unit, reference);
      // Also stops at the end of the view's own spectrum, so a trace can have fewer values than
      // the span has bins.
      for (int k = r.FirstBin; k < r.FirstBin + bins && k < (r.Db ? SoundBins : TraceBins); ++k) {
        // At its own frequencies: the reference's bin nearest to this one's.
        const long j = std::lround(k * r.BinWidth / reference.BinWidth) - reference.FirstBin;
        // With bins 10 wide here and a reference of bins 20 wide starting at its bin 2, k = 3
        // rounds to 2 and gives index 0, while k = 2 gives -1, which is outside.
        const bool inside = j >= 0 && j < static_cast<long>(reference.Magnitude.size());
        const double magnitude = inside ? reference.Magnitude[static_cast<std::size_t>(j)] : 0.0;
        // Outside the reference the dB view gets -1000, far below the other levels, and the linear
        // view 0. The shift is added in dB but multiplied in the linear view: 20 dB makes a factor
        // of 10.
        trace.Values.push_back(r.Db ? (inside ? Dbfs(magnitude) + shift : -1000.0)
                                    : magnitude * *linearRatio_ * std::pow(10.0, shift / 20));
      }
      r.Traces.push_back(std::move(trace));
    }
  }
  for (const AnalysedChannel channel : drawn_) {
    ReportTrace trace;
    trace.Colour = ColourOf(channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color);
    trace.Name = channel == AnalysedChannel::Ch1   ? tr("Channel 1")
                 : channel == AnalysedChannel::Ch2 ? tr("Channel 2")
                                                   : tr("Channel 1 - 2");
    // The dB view computes its levels from the sound spectrum; the linear view takes the real
    // parts of the linear spectrum as they are.
    for (int k = r.FirstBin; k < r.FirstBin + bins && k < (r.Db ? SoundBins : TraceBins); ++k) {
      trace.Values.push_back(r.Db ? Dbfs(SoundOf(channel).Magnitude[k])
                                  : ShownPipeline().Linear(channel)[k].re);
    }
    r.Traces.push_back(std::move(trace));
  }

  // The markers as the readout and the marker table read them.
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  // Read from the first channel drawn, the one the markers belong to.
  const MarkerTexts texts = MarkerTextsOf(View, ReadingOf(channel, c.Db), separator);
  const LevelFormat format = View.Db ? View.Levels : LevelFormat{};
  // Index 0 is left and 1 is right, in the colours and names as in the readings and View.Markers.
  const TColor colour[2] = {LeftMarkerColor, RightMarkerColor};
  const QString name[2] = {tr("Left marker (L)"), tr("Right marker (R)")};
  for (int i = 0; i < 2; ++i) {
    const std::optional<MarkerReading>& reading = texts.Reading[i];
    if (!reading) continue;
    const QString frequency = ReadingFrequencyText(*reading, separator);
    // A marker beyond the span keeps its row in the table but gets no mark in the picture. Reading
    // View.Markers[i] relies on a reading existing only for a marker that is set.
    if (!reading->Beyond) r.Markers.push_back({ColourOf(colour[i]), *View.Markers[i], frequency});
    r.MarkerTable << QString("%1: %2, %3")
                         .arg(name[i], frequency, ReadingLevelText(*reading, separator, format));
  }
  if (texts.Reading[0] && texts.Reading[1]) {
    r.MarkerTable << tr("Readout: %1").arg(texts.Readout);
  }
  // The harmonic markers the picture shows, with their levels.
  for (const HarmonicMark& h : harmonics) {
    r.Markers.push_back({ColourOf(HarmonicColor), h.Bin, QString("H%1").arg(h.Order)});
    r.MarkerTable << HarmonicText(h, separator);
  }
  r.LegendNotes << tr("Window: %1").arg(Caption(InfoOf(c.Window).Caption))
                << tr("Averaging: %1").arg(average.isEmpty() ? tr("off") : average);
  return r;
}

// The setup points into this instrument's spectra and vertical settings instead of copying them,
// so it must be used before the instrument changes or goes away.
SoundCsvSetup Instrument::ExportSetup(const InstrumentChoices& c) const {
  SoundCsvSetup setup;
  setup.Window = c.Window;
  setup.Options = c.Options;
  setup.TimebaseCode = ShownRecord().TimebaseCode;
  setup.BinWidth = ShownRecord().BinWidth();
  setup.View = c.Db ? "dB, " + std::to_string(c.DbPerDivision) + " dB/div" : "linear";
  const bool volts = c.Unit != LevelUnit::Dbfs;
  for (const AnalysedChannel channel : drawn_) {
    // The vertical settings go along only for a unit of volts; in dBFS the pointer stays null.
    setup.Channels.push_back(
        {ChannelName(channel), &SoundOf(channel), volts ? &VerticalOf(channel) : nullptr});
  }
  if (volts) setup.Unit = c.Unit;
  // In the linear view, or over the standard span, the setup's default rows stay.
  if (c.Db && (View.StartBin != 0 || View.StopBin != StandardStopBin)) {
    // A chosen span: the rows of the bins it shows.
    setup.FirstBin = static_cast<int>(std::ceil(View.StartBin - 1e-9));
    // Only whole bins inside the span count: 10.4 to 20.6 exports 11 to 20. The 1e-9 absorbs
    // rounding, so a stop of 19.9999999999 still includes bin 20.
    setup.LastBin = static_cast<int>(std::floor(View.StopBin + 1e-9));
  }
  return setup;
}

QString Instrument::SaveNote() const {
  // The file holds channel 1 only: say which record that is.
  const SampleRecord& saved = RecordToSave();
  const RecordSource& source = saved.Source;
  // Has1 is tested first, because without channel 1 the source would describe samples that are not
  // in the file.
  QString note = !saved.Has1 ? tr("no channel 1 captured yet: the file holds zeros")
                 : source.From == RecordSource::Kind::File
                     ? tr("channel 1 loaded from %1")
                           .arg(QFileInfo(QFile::decodeName(source.Name.c_str())).fileName())
                     : tr("channel 1 of the measurement at %1")
                           .arg(QDateTime::fromMSecsSinceEpoch(
                                    std::chrono::duration_cast<std::chrono::milliseconds>(
                                        source.At.time_since_epoch())
                                        .count())
                                    .time()
                                    .toString("HH:mm:ss"));
  // The difference counts as showing channel 1, since it is made of it; only channel 2 alone does
  // not.
  const bool channel1Shown = std::find_if(drawn_.begin(), drawn_.end(), [](AnalysedChannel channel) {
                               return channel != AnalysedChannel::Ch2;
                             }) != drawn_.end();
  // Without channel 1 the note already speaks of zeros, and with nothing drawn there is no shown
  // record to tell it apart from.
  if (!drawn_.empty() && !channel1Shown && saved.Has1) {
    note += tr(" (the last channel 1 record, not the channel 2 record shown)");
  }
  return note;
}

}  // namespace kalvaro
