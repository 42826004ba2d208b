// "Print report..." and "Export report (PDF)...": what the window shows,
// laid out as a report (report.h).
#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPdfWriter>
#include <QPrinter>
#include <QSlider>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/marker_tools.h"
#include "app/reference_menu.h"
#include "display/report_page.h"
#include "app/sa.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "display/colors.h"
#include "display/frequency_label.h"
#include "display/marker_readout.h"
#include "display/peak_markers.h"
#include "display/reference_traces.h"
#include "display/trace.h"
#include "dsp/volts.h"
#include "scope/protocol.h"

namespace kalvaro {
namespace {

// A TColor keeps red in its lowest byte, green in the second and blue in the third, so 0x0000FF
// becomes QColor(255, 0, 0).
QColor ColourOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// Collects a snapshot of what the window shows, which PrintReport then lays out. It changes
// nothing in the window. Both click handlers refuse to start while drawn_ is empty, yet this
// method copes with that case too: it then adds no live trace and takes the marker readings from
// channel 1.
ReportContent TSpec::Report() const {
  ReportContent r;
  r.When = QDateTime::currentDateTime();
  r.Source = dataSource_.isEmpty() ? tr("nothing measured or loaded yet") : dataSource_;
  r.BinWidth = Plot1.BinWidth;
  r.Db = Analysis1->DbView();
  const LevelRange level = View.LevelOf(Analysis1->DbPerDivision());
  r.DbPerDivision = level.DbPerDivision;
  r.TopDb = level.TopDb;
  r.LevelText = Plot1.LevelText;  // the plot's unit
  r.TopMagnitude = level.TopMagnitude;
  r.MagnitudePerDivision = level.MagnitudePerDivision;
  const QString& separator = Plot1.DecimalSeparator;
  const int code = ShownRecord().TimebaseCode;
  // Only the low five bits of the code are printed: a code of 0x2A reads as 10.
  r.Settings << tr("Timebase: code %1, %2; bin width %3")
                    .arg(code & 0x1F)
                    .arg(TimePerDivisionText(Plot1.BinWidth),
                         FrequencyLabel(Plot1.BinWidth, 5, separator).ToQString());
  // QT_TR_NOOP only marks the captions for translation; tr() looks them up below, at the time of
  // the report, so they follow the language in use. Mode() is the index, so the order here must
  // match the values of ChannelMode.
  static const char* const Modes[] = {QT_TR_NOOP("CH 1"), QT_TR_NOOP("CH 2"), QT_TR_NOOP("CH1 u 2"),
                                      QT_TR_NOOP("CH1 - 2")};
  const auto onOff = [](const QAction* option) {
    return option->isChecked() ? tr("on") : tr("off");
  };
  r.Settings << tr("Mode: %1; Setup: Input-AVR %2, remove DC %3, high pass filter %4")
                    // The mode as its item reads ("&&" shows as "&").
                    .arg(tr(Modes[static_cast<int>(Mode())]).replace("&&", "&"), onOff(InputAVR1), onOff(removeDC1),
                         onOff(Highpassfilter1));
  r.Settings << tr("Window: %1").arg(TranslatedCaption(InfoOf(Analysis1->Window()).Caption));
  // An empty text means that nothing is averaged, and is written as "off" here and in the legend.
  const QString average = AverageText();
  r.Settings << tr("Averaging: %1").arg(average.isEmpty() ? tr("off") : average);
  const auto [first, last] = View.BinsShown();
  r.FirstBin = first;
  // Both ends of the span belong to it: bins 10 to 19 are 10 bins, and the last is FirstBin + bins
  // - 1 = 19.
  const int bins = last - first + 1;
  r.Settings << tr("Span: %1 to %2 (bins %3 to %4)")
                    .arg(FrequencyLabel(r.FirstBin * r.BinWidth, 5, separator).ToQString(),
                         FrequencyLabel((r.FirstBin + bins - 1) * r.BinWidth, 5, separator)
                             .ToQString())
                    .arg(r.FirstBin)
                    .arg(r.FirstBin + bins - 1);
  // The order of the cases matters: a linear level axis within the dB view is tested first, then a
  // dB axis with a level set, which also names its top, then the plain dB view. The last two cases
  // are the linear view, with automatic or manual amplitude.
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
                         : AvrCheckBox->isChecked()
                             ? tr("linear, automatic amplitude (AAR)")
                             : tr("linear, amplitude %1").arg(TrackBar1->value()));

  // The references the dB view draws, under the live traces as there.
  if (r.Db) {
    for (const ReferenceTrace& reference : References1->References()) {
      if (!reference.Shown) continue;
      ReportTrace trace;
      trace.Colour = ColourOf(reference.Colour);
      trace.Name = tr("Reference %1").arg(reference.Name);
      trace.Dashed = true;
      // One value is added for each bin from FirstBin on, so a value's place in the list gives its
      // bin. With a bin width of 10 Hz, a reference of 20 Hz per bin and its FirstBin at 5, bin 30
      // (300 Hz) is the reference's bin 15, thus j = 10. Bins the reference doesn't cover get
      // -1000 dB instead of being left out, which would shift the values after them.
      for (int k = r.FirstBin; k < r.FirstBin + bins && k < SoundBins; ++k) {
        // At its own frequencies: the reference's bin nearest to this one's.
        const long j = std::lround(k * r.BinWidth / reference.BinWidth) - reference.FirstBin;
        const bool inside = j >= 0 && j < static_cast<long>(reference.Magnitude.size());
        trace.Values.push_back(inside ? Dbfs(reference.Magnitude[static_cast<std::size_t>(j)])
                                      : -1000.0);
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
    // The two views read different arrays, each with its own length, so the limit changes with the
    // view. A span reaching past it gives a shorter list of values, not a read beyond the array.
    for (int k = r.FirstBin; k < r.FirstBin + bins && k < (r.Db ? SoundBins : TraceBins); ++k) {
      trace.Values.push_back(r.Db ? Dbfs(SoundOf(channel).Magnitude[k]) : LinearOf(channel)[k].re);
    }
    r.Traces.push_back(std::move(trace));
  }

  // The markers as the readout and the marker table read them.
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  // With several channels drawn, the markers read the first one in drawn_.
  const MarkerTexts texts = MarkerTextsOf(View, ReadingOf(channel), separator);
  // The chosen unit of levels applies to the dB view alone; the linear view uses the default
  // format.
  const LevelFormat format = View.Db ? View.Levels : LevelFormat{};
  const TColor colour[2] = {LeftMarkerColor, RightMarkerColor};
  const QString name[2] = {tr("Left marker (L)"), tr("Right marker (R)")};
  for (int i = 0; i < 2; ++i) {
    const std::optional<MarkerReading>& reading = texts.Reading[i];
    if (!reading) continue;
    const QString frequency = ReadingFrequencyText(*reading, separator);
    // A reading marked Beyond gets no mark in the picture but keeps its row in the table. The
    // dereference relies on View.Markers[i] being set whenever there is a reading for i.
    if (!reading->Beyond) r.Markers.push_back({ColourOf(colour[i]), *View.Markers[i], frequency});
    r.MarkerTable << QString("%1: %2, %3")
                         .arg(name[i], frequency, ReadingLevelText(*reading, separator, format));
  }
  if (texts.Reading[0] && texts.Reading[1]) {
    r.MarkerTable << tr("Readout: %1").arg(texts.Readout);
  }
  // The harmonic markers the picture shows, with their levels.
  for (const HarmonicMark& h : Markers1->Harmonics()) {
    r.Markers.push_back({ColourOf(HarmonicColor), h.Bin, QString("H%1").arg(h.Order)});
    r.MarkerTable << HarmonicText(h, separator);
  }
  r.LegendNotes << tr("Window: %1").arg(TranslatedCaption(InfoOf(Analysis1->Window()).Caption))
                << tr("Averaging: %1").arg(average.isEmpty() ? tr("off") : average);
  r.Measurements = QString::fromStdString(MeasurementsBody());
  r.TimeView = TimeView1->ReportPicture();
  if (r.TimeView) r.TimeViewNote = TimeView1->ReadoutText();
  r.Waterfall = WaterfallPictureShown();
  return r;
}

void TSpec::PrintReportClick() {
  if (drawn_.empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to report yet."));
    return;
  }
  QPrinter& printer = Printer();
  // A cancelled dialog ends here without a message. The report is built only after the dialog is
  // accepted.
  if (!dialogs_.ExecPrintDialog(this, printer)) return;
  // The report's page is turned for it alone: "Print" keeps the page chosen.
  const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
  const bool printed = PrintReport(printer, Report());
  // Put back before the result is looked at, so that a failed print restores the orientation too.
  // `chosen` was read after the dialog, so a choice made there is kept.
  printer.setPageOrientation(chosen);
  if (!printed) {
    // An output file name is set when the printer prints to a file; the message then names that
    // file instead of the printer.
    const QString target =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    dialogs_.ShowError(this, tr("Could not print on \"%1\".").arg(target));
  }
}

void TSpec::ExportReportClick() {
  if (drawn_.empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to report yet."));
    return;
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(this, {"*.pdf", "report.pdf", tr("Export report (PDF)")});
  if (!name) return;
  QString path = *name;
  // "scan" becomes "scan.pdf", while "scan.v2" stays, as "v2" counts as its suffix. The name of an
  // existing directory is left alone too.
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) path += ".pdf";
  bool written = false;
  {
    // The block ends the writer's life before the result is reported, so the file is closed by the
    // time its path is shown. Resolution, page size and margins are set before PrintReport begins
    // painting, since they would not change a page already begun.
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(LocalePageSize());
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(QCoreApplication::translate("kalvaro::Report", ReportTitle));
    writer.setCreator("Kalvaro");
    written = PrintReport(writer, Report());
  }
  if (!written) {
    dialogs_.ShowError(this, tr("Could not write \"%1\".").arg(path));
    return;
  }
  // The path as written, with any suffix added above.
  SetStatusText(path);
}

}  // namespace kalvaro
