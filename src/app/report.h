// The report: one landscape page that a bench user can file. A heading with
// the title, the date and time and the source of the data; the settings the
// figures depend on (the oscilloscope's timebase and the bin width, the window
// function, the averaging, the span and the view); the plot, drawn anew at the
// device's resolution; then the marker table and the measurements.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace kalvaro {

struct ReportTrace {
  QColor Colour;
  // One value a bin from the span's first bin on: dBFS in the dB view,
  // otherwise the linear bin values.
  std::vector<double> Values;
};

struct ReportMarker {
  QColor Colour;
  double Bin = 0;  // may lie between two bins
  QString Label;   // its frequency
};

struct ReportContent {
  QDateTime When;
  QString Source;          // "file name.hmg" or "port /dev/ttyS0, 115200 baud"
  QStringList Settings;    // one line each: "Timebase: ...", "Window: ..."
  double BinWidth = 1.0;   // Hz
  int FirstBin = 0;        // of the span
  bool Db = false;
  int DbPerDivision = 10;  // the dB view's rows
  std::vector<ReportTrace> Traces;
  std::vector<ReportMarker> Markers;
  QStringList MarkerTable;   // one line a marker, then the difference
  QString Measurements;      // the measurements panel's text; empty: none shown
};

inline constexpr char ReportTitle[] = QT_TRANSLATE_NOOP("kalvaro::Report", "Kalvaro spectrum report");

// Lays the report out on the device's first page, turned to landscape; false
// when the device could not be painted on.
bool PrintReport(QPagedPaintDevice& device, const ReportContent& content);

// The plot alone, into `area` of `painter` (in its device's pixels).
void DrawReportPlot(QPainter& painter, const QRect& area, const ReportContent& content);

}  // namespace kalvaro
