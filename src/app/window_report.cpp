// "Print report..." and "Export report (PDF)...": what the window shows,
// laid out as a report (display/report_page.h).
#include "app/analysis_menu.h"
#include "app/marker_tools.h"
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
  files_.PrintReport([this] { return Report(); });
}

void TSpec::ExportReportClick() {
  Show(files_.ExportReport([this] { return Report(); }));
}

}  // namespace kalvaro
