// The report: pages a bench user can file, drawn the same way for the
// window's "Print report..." and "Export report (PDF)..." and for the
// command-line tools' --report. Each report starts on a landscape page led
// by a heading (the title, the date and time, the source of the data, the
// settings the figures depend on) and the plot, drawn anew at the device's
// resolution, with a legend of its traces beside it; then the marker table,
// the measurements and, for a run held against limits, each limit's outcome
// and the verdict. Every text is set at 9 points or more; what does not fit
// on the first page continues on the next.
#pragma once

#include <functional>

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QRect;

namespace kalvaro {

struct ReportTrace {
  QColor Colour;
  QString Name;         // the legend's words: "Channel 1", "Reference 2 (14:02:31, CH1)"
  bool Dashed = false;  // drawn dashed, as the dB view draws references
  // One value a bin from the span's first bin on: dBFS in the dB view,
  // otherwise the linear bin values.
  std::vector<double> Values;
};

struct ReportMarker {
  QColor Colour;
  double Bin = 0;  // may lie between two bins
  QString Label;   // its frequency, or "H3" for a harmonic
};

struct ReportContent {
  QString Title;           // empty: "Kalvaro spectrum report"
  QDateTime When;
  QString Source;          // "file name.hmg" or "port /dev/ttyS0, 115200 baud"
  QStringList Settings;    // one line each: "Timebase: ...", "Window: ..."
  double BinWidth = 1.0;   // Hz
  int FirstBin = 0;        // of the span
  bool Db = false;
  int DbPerDivision = 10;  // the dB view's rows
  double TopDb = 0;        // the dB view's level at the top edge (dBFS)
  // A linear level axis instead (levels in volts): magnitudes of full scale
  // at the top edge and of a row; 0: the dB axis above.
  double TopMagnitude = 0;
  double MagnitudePerDivision = 0;
  // The level axis's texts from a level in dBFS, in the unit the window
  // shows; empty: "-10 dBFS".
  std::function<QString(double dbfs)> LevelText;
  std::vector<ReportTrace> Traces;  // none: a report without a plot (a summary)
  std::vector<ReportMarker> Markers;
  // The legend's lines below the traces' (the window function, the averaging).
  QStringList LegendNotes;
  QStringList MarkerTable;   // one line a marker, then the difference and the harmonics
  QString Measurements;      // the measurements' text, its columns aligned; empty: none shown
  // A run held against limits: a line a limit with its outcome, then the
  // verdict. Empty: no limits.
  QStringList Limits;
  // The time view as the window shows it, drawn at the size asked (pixels);
  // empty: not shown. It takes a page of its own after the text.
  std::function<QImage(QSize)> TimeView;
  QString TimeViewNote;  // under it: its markers' readout
  // The waterfall shown in the window (its picture with axis, times and
  // scale), on a page of its own after the text; null: none shown.
  QImage Waterfall;
};

inline constexpr char ReportTitle[] = QT_TRANSLATE_NOOP("kalvaro::Report", "Kalvaro spectrum report");

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
// `parts` parts (an axis's labels); 1 for an empty range.
double NiceStep(double range, int parts);

// The dB view's level labels of the report's plot, from the row under the
// top edge down to the row over the bottom one; none in the linear view.
QStringList ReportLevelLabels(const ReportContent& content);

// "1 ms/div": the time a division of the oscilloscope stands for, from the bin
// width (200 samples a division, FFT points 4 samples apart, 512 points).
QString TimePerDivisionText(double binWidth);

// The smallest size of any text of the report, in points.
inline constexpr double ReportMinimumPoints = 9.0;

// The page a report takes where no printer chose one: Letter where the
// locale measures in inches, A4 elsewhere.
QPageSize LocalePageSize();

// Lays out the reports on the device, each from a new page, turned to
// landscape; false when the device could not be painted on.
bool PrintReports(QPagedPaintDevice& device, const std::vector<ReportContent>& contents);
bool PrintReport(QPagedPaintDevice& device, const ReportContent& content);

// The reports as the bytes of a PDF file (300 dpi, the locale's page), for a
// caller that saves them through its own file routine; empty on a failure.
QByteArray ReportPdf(const std::vector<ReportContent>& contents);

// The plot alone, into `area` of `painter` (in its device's pixels).
void DrawReportPlot(QPainter& painter, const QRect& area, const ReportContent& content);

}  // namespace kalvaro
