/*
 * Turns already analysed waveform records into plain data for drawing: a report page for one file,
 * a summary page over several, or one line of a waterfall. Nothing is analysed or drawn here.
 * FileReport and WaterfallLineOf read channel 1 from the pipeline, which must hold the analysis of
 * the same record they are given, because that record's bin width turns the bins into hertz.
 * Levels in dB come from the sound spectrum over the span in the settings, linear values from a
 * separate buffer of the pipeline.
 */
#include "export_report.h"

#include <QFileInfo>

#include "display/colors.h"
#include "display/frequency_label.h"
#include "display/summary_page.h"
#include "display/trace.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "dsp/window_function.h"

namespace kalvaro {
namespace {

// The lowest byte is red and the third is blue, so 0xFF8000 gives red 0, green 128 and blue 255.
QColor ColourOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString OnOff(bool on) {
  return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The settings every page names: the analysis options and the window.
QStringList CommonSettings(const ExportSettings& settings) {
  return {QString("Setup: Input-AVR %1, remove DC %2, high pass filter %3")
              .arg(OnOff(settings.Options.InputAVR), OnOff(settings.Options.RemoveDC),
                   OnOff(settings.Options.HighPass)),
          QString("Window: %1").arg(InfoOf(settings.WindowOrHann()).Caption)};
}

}  // namespace

ReportContent FileReport(const std::string& input, const SampleRecord& record,
                         const AnalysisPipeline& pipeline, const ExportSettings& settings) {
  ReportContent r;
  const QString path = QString::fromStdString(input);
  r.When = QFileInfo(path).lastModified();
  r.Source = "file " + path;
  r.BinWidth = record.BinWidth();
  r.Db = settings.Db;
  const QString separator = ".";
  // Only the low five bits of the code are printed: 0x2A appears as 10.
  r.Settings << QString("Timebase: code %1, %2; bin width %3")
                    .arg(record.TimebaseCode & 0x1F)
                    .arg(TimePerDivisionText(r.BinWidth),
                         FrequencyLabel(r.BinWidth, 5, separator).ToQString());
  r.Settings += CommonSettings(settings);
  const ChannelAnalysis& channel = pipeline.Channel(AnalysedChannel::Ch1);
  ReportTrace trace;
  trace.Colour = ColourOf(Channel1Color);
  trace.Name = "Channel 1";
  if (settings.Db) {
    // Without a level the page keeps the scale ReportContent starts with, and the view text omits
    // the top.
    if (settings.Level) {
      r.TopDb = settings.Level->TopDb;
      r.DbPerDivision = settings.Level->DbPerDivision;
    }
    const auto [first, last] = settings.SpanBins(r.BinWidth);
    r.FirstBin = first;
    // The last bin is included; if the span reaches SoundBins, the trace ends earlier than the
    // view text says.
    for (int k = first; k <= last && k < SoundBins; ++k) {
      trace.Values.push_back(Dbfs(channel.Record().Magnitude[k]));
    }
    r.Settings << QString("View: dB, %1 dB/div%2; span %3 to %4 (bins %5 to %6)")
                      .arg(r.DbPerDivision)
                      .arg(settings.Level ? QString(" from %1 dBFS at the top").arg(r.TopDb)
                                          : QString())
                      .arg(FrequencyLabel(first * r.BinWidth, 5, separator).ToQString(),
                           FrequencyLabel(last * r.BinWidth, 5, separator).ToQString())
                      .arg(first)
                      .arg(last);
  } else {
    const ComplexBuffer& linear = pipeline.Linear(AnalysedChannel::Ch1);
    // Only the real parts are plotted, from bin 0 whatever the span, so FirstBin is left alone.
    for (int k = 0; k < TraceBins; ++k) trace.Values.push_back(linear[k].re);
    r.Settings << QString("View: linear, bins 0 to %1").arg(TraceBins - 1);
  }
  r.Traces.push_back(std::move(trace));
  r.LegendNotes << QString("Window: %1").arg(InfoOf(settings.WindowOrHann()).Caption);
  r.Measurements =
      QString::fromStdString(MeasurementsReport("Channel 1", channel.Figures(), channel.History()));
  return r;
}

ReportContent SummaryReport(const MeasureTable& table, int files, const ExportSettings& settings) {
  ReportContent r;
  r.Title = "Kalvaro measurement summary";
  // A summary has no single source file to take a date from, so it carries the time of its making.
  r.When = QDateTime::currentDateTime();
  r.Source = QString("%1 waveform files").arg(files);
  r.Settings = CommonSettings(settings);
  r.Measurements = SummaryText(table);
  return r;
}

WaterfallLine WaterfallLineOf(const std::string& input, const SampleRecord& record,
                              const AnalysisPipeline& pipeline, const ExportSettings& settings) {
  WaterfallLine line;
  line.Name = QFileInfo(QString::fromStdString(input)).fileName();
  const double binWidth = record.BinWidth();
  const auto [first, last] = settings.SpanBins(binWidth);
  line.FirstBin = first;
  line.LastBin = last;
  line.FirstHz = first * binWidth;
  line.LastHz = last * binWidth;
  const SoundSpectrum& sound = pipeline.Channel(AnalysedChannel::Ch1).Record();
  // Levels[i] belongs to bin first + i; the cut at SoundBins can leave fewer levels than FirstBin
  // to LastBin suggests.
  for (int k = first; k <= last && k < SoundBins; ++k) line.Levels.push_back(Dbfs(sound.Magnitude[k]));
  return line;
}

}  // namespace kalvaro
