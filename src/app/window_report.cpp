// "Print report..." and "Export report (PDF)...": what the window shows,
// laid out as a report (report.h).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/marker_tools.h"
#include "display/report_page.h"
#include "app/sa.h"
#include "app/texts.h"

namespace kalvaro {

ReportContent TSpec::Report() const {
  ReportContent r = Session.Report(Choices(), Markers1->Harmonics());
  r.Measurements =
      QString::fromStdString(Session.MeasurementsBody(Analysis1->Unit(), FigureWords));
  return r;
}

void TSpec::PrintReportClick() {
  if (Session.Drawn().empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to report yet."));
    return;
  }
  QPrinter& printer = Printer();
  if (!dialogs_.ExecPrintDialog(this, printer)) return;
  // The report's page is turned for it alone: "Print" keeps the page chosen.
  const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
  const bool printed = PrintReport(printer, Report());
  printer.setPageOrientation(chosen);
  if (!printed) {
    const QString target =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    dialogs_.ShowError(this, tr("Could not print on \"%1\".").arg(target));
  }
}

void TSpec::ExportReportClick() {
  if (Session.Drawn().empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to report yet."));
    return;
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(this, {"*.pdf", "report.pdf", tr("Export report (PDF)")});
  if (!name) return;
  QString path = *name;
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) path += ".pdf";
  bool written = false;
  {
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
  SetStatusText(path);
}

}  // namespace kalvaro
