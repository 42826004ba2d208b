/*
 * Carries out the window's print, save, load and export commands and reports back through a
 * FileOutcome. A command first asks the DialogHost for a file name or a confirmation, and a cancel
 * there ends it with nothing changed. It then takes data from the Instrument, or on a load hands
 * data to it, and leaves the encoding and writing to helpers. Failures mostly go to an error box,
 * while a few of the waveform commands' failures come back as status text. Printing an image and
 * printing a report share one printer object.
 */
#include "app/file_commands.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>

#include "app/dialog_host.h"
#include "app/texts.h"
#include "app/window_print.h"
#include "display/instrument.h"
#include "display/plot_png.h"
#include "display/report_page.h"
#include "dsp/sound_csv.h"
#include "files/save_file.h"
#include "files/waveform_file.h"

namespace kalvaro {
namespace {

// Serves as name filter, as initial name and, from its second character on, as the suffix that
// Save appends, so it must keep the form of a star followed by a suffix.
const char* const WaveformPattern = "*.hmg";

QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

FileOutcome Outcome(const QString& status, std::optional<QString> note = {}, bool loaded = false) {
  return {.StatusText = status, .Note = std::move(note), .Loaded = loaded};
}

}  // namespace

FileCommands::FileCommands(DialogHost& dialogs, QWidget& window, Instrument& instrument)
    : dialogs_(dialogs), window_(window), instrument_(instrument) {}

FileCommands::~FileCommands() = default;

// Made on first use and then kept, so that the choices of one print dialog are still there for the
// next, whether for Print or PrintReport.
QPrinter& FileCommands::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void FileCommands::PrintFailed(const QPrinter& printer) {
  // When printing goes to a file, the message names that file instead of the printer.
  const QString target =
      printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  dialogs_.ShowError(&window_, tr("Could not print on \"%1\".").arg(target));
}

void FileCommands::Print(const QImage& client) {
  QPrinter& printer = Printer();
  if (!dialogs_.ExecPrintDialog(&window_, printer)) return;
  if (!PrintImage(printer, client)) PrintFailed(printer);
}

FileOutcome FileCommands::Save() {
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(&window_, {WaveformPattern, WaveformPattern, {}});
  if (!name) return {};
  // Confirming the dialog with the pattern still in the name field must not
  // create a file of that name.
  if (*name == WaveformPattern || QFileInfo(*name).fileName() == WaveformPattern) {
    return Outcome(tr("!! file save ERROR !!"));
  }
  // A name typed without a suffix gets the one that "Load" and the export
  // look for.
  QString path = *name;
  // Adding 1 to the pointer skips the star: "trace" becomes "trace.hmg". A name such as
  // "trace.dat" has a suffix and stays as typed, and so does the path of an existing directory.
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) path += WaveformPattern + 1;
  const SampleRecord& saved = instrument_.RecordToSave();
  const FileResult result =
      SaveWaveformFile(QFile::encodeName(path).toStdString(), saved.TimebaseCode, saved.Samples1);
  if (!result.ok()) {
    dialogs_.ShowError(&window_, TranslatedFileMessage(FromLocal(result.message)));
    return {};
  }
  return Outcome(path, instrument_.SaveNote());
}

FileOutcome FileCommands::Load() {
  const std::optional<QString> name =
      dialogs_.GetOpenFileName(&window_, {WaveformPattern, WaveformPattern, tr("Oszi file")});
  if (!name) return {};
  // Read into a local record, so that a failed load leaves the instrument's data as it was.
  SampleRecord loaded;
  const FileResult result = LoadWaveformFile(QFile::encodeName(*name).toStdString(), loaded);
  if (result.status == FileStatus::CannotOpen) return Outcome(tr("!! file load ERROR !!"));
  if (!result.ok()) {
    dialogs_.ShowError(&window_, TranslatedFileMessage(FromLocal(result.message)));
    return {};
  }
  instrument_.TakeRecord(loaded);
  instrument_.DataSource = tr("file %1").arg(*name);
  // A longer file is taken as ever, from its first bytes; the user is told.
  return Outcome(*name,
                 QFileInfo(*name).size() > static_cast<qint64>(WaveformFileSize)
                     ? tr("%1: %2 bytes, the first %3 used")
                           .arg(QFileInfo(*name).fileName())
                           .arg(QFileInfo(*name).size())
                           .arg(WaveformFileSize)
                     : QString(),
                 true);
}

FileOutcome FileCommands::ExportSpectrum(const InstrumentChoices& choices) {
  // Checked before the dialog, so that the user is not asked for a name when there is nothing to
  // write.
  if (instrument_.Drawn().empty()) {
    dialogs_.ShowError(&window_, tr("There is no spectrum to export yet."));
    return {};
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(&window_, {"*.csv", "spectrum.csv", tr("Export spectrum")});
  if (!name) return {};
  QString csvPath = *name;
  if (!csvPath.endsWith(".csv", Qt::CaseInsensitive)) csvPath += ".csv";
  // The path ends in four characters of ".csv" in some case by now, so cutting four is right:
  // "a.CSV" gives "a.png", and "a.txt", already extended to "a.txt.csv", gives "a.txt.png".
  const QString pngPath = csvPath.left(csvPath.size() - 4) + ".png";
  const std::string csv = FormatSoundCsv(instrument_.ExportSetup(choices));
  PlotPngEncoder encoder;
  // Bound by reference and later passed on as pointer and size, so the encoder and the csv string
  // must outlive the SaveFiles call.
  const QByteArray& png = encoder.Encode(instrument_.Plot1.Image1.Image());

  // Both files or neither: a table without its picture is no export.
  const SaveOutcome saved =
      SaveFiles({{QFile::encodeName(csvPath).toStdString(), {csv.data(), csv.size()}},
                 {QFile::encodeName(pngPath).toStdString(),
                  {png.constData(), static_cast<std::size_t>(png.size())}}});
  if (!saved.ok) {
    dialogs_.ShowError(&window_, tr("Could not write \"%1\": %2")
                                .arg(FromLocal(saved.path), TranslatedFileReason(FromLocal(saved.reason))));
    return {};
  }
  return Outcome(csvPath);
}

// The content comes as a function and is built only once the user has confirmed, so a cancel costs
// nothing.
void FileCommands::PrintReport(const std::function<ReportContent()>& report) {
  if (instrument_.Drawn().empty()) {
    dialogs_.ShowError(&window_, tr("There is no spectrum to report yet."));
    return;
  }
  QPrinter& printer = Printer();
  if (!dialogs_.ExecPrintDialog(&window_, printer)) return;
  // The report's page is turned for it alone: "Print" keeps the page chosen.
  const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
  // The qualification is needed: inside the class, the plain name finds this member and hides the
  // free function.
  const bool printed = kalvaro::PrintReport(printer, report());
  // Put back before the result is looked at, so a failed print restores the page too.
  printer.setPageOrientation(chosen);
  if (!printed) PrintFailed(printer);
}

FileOutcome FileCommands::ExportReport(const std::function<ReportContent()>& report) {
  if (instrument_.Drawn().empty()) {
    dialogs_.ShowError(&window_, tr("There is no spectrum to report yet."));
    return {};
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(&window_, {"*.pdf", "report.pdf", tr("Export report (PDF)")});
  if (!name) return {};
  QString path = *name;
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) path += ".pdf";
  bool written = false;
  {
    // The inner block destroys the writer, and so lets go of the file, before the outcome is
    // reported.
    QPdfWriter writer(path);
    // At 300 dots per inch, the 12 mm margins come to about 142 dots (12 / 25.4 * 300).
    writer.setResolution(300);
    writer.setPageSize(LocalePageSize());
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(QCoreApplication::translate("kalvaro::Report", ReportTitle));
    writer.setCreator("Kalvaro");
    written = kalvaro::PrintReport(writer, report());
  }
  if (!written) {
    dialogs_.ShowError(&window_, tr("Could not write \"%1\".").arg(path));
    return {};
  }
  return Outcome(path);
}

}  // namespace kalvaro
