// The report's pages read back as a reader's tools see them: every text at
// 9 points or more, the legend, and a text too long for the first page
// carried on to the next, none of it lost.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "display/report_page.h"
#include "pdf_reading.h"

namespace kalvaro {
namespace {

using testing::PdfFontSizes;
using testing::PdfPages;
using testing::PdfText;

// The line count decides whether the text fits one page: the tests use 12 for a single page and
// 160 to force a second. The marker and measurement texts are fixed strings, not worked out from
// the trace values, so the tests can search for them word for word.
ReportContent Sample(int measurementLines) {
  ReportContent r;
  r.When = QDateTime(QDate(2026, 12, 18), QTime(14, 2, 31));
  r.Source = "file bench.hmg";
  r.Settings << "Timebase: code 13, 1 ms/div; bin width 97.656 Hz" << "Window: Hann";
  r.BinWidth = 97.65625;
  r.Db = true;
  ReportTrace live{QColor(0, 128, 0), "Channel 1", false, {}};
  ReportTrace reference{QColor(128, 200, 128), "Reference 14:01:10 ch1", true, {}};
  // Both traces peak at bin 31, where the first marker stands: 31 * 97.65625 Hz = 3027.3 Hz, its
  // label "3.027 kHz". The H2 marker is at twice that bin, 62.
  for (int k = 0; k < 256; ++k) {
    live.Values.push_back(k == 31 ? -1.0 : -80.0);
    reference.Values.push_back(k == 31 ? -3.0 : -85.0);
  }
  r.Traces = {reference, live};
  r.Markers = {{Qt::red, 31, "3.027 kHz"}, {QColor(128, 0, 128), 62, "H2"}};
  r.LegendNotes << "Window: Hann" << "Averaging: off";
  r.MarkerTable << "Left marker (L): 3.027 kHz, -1.0 dBFS" << "H2 -59.1 dBc";
  QStringList lines;
  for (int i = 1; i <= measurementLines; ++i) {
    lines << QString("figure line %1 of the measurements, THD -59.1 dB, SNR 44.6 dB").arg(i);
  }
  r.Measurements = lines.join('\n');
  return r;
}

class ReportPageTest : public ::testing::Test {
 protected:
  // Checks with EXPECT because ASSERT returns without a value, which a function returning QString
  // can't do; after a failure the path is still returned. The file is flushed and closed when
  // `file` goes out of scope, before a caller reads it.
  QString Write(const std::vector<ReportContent>& pages) {
    const QByteArray pdf = ReportPdf(pages);
    EXPECT_FALSE(pdf.isEmpty());
    const QString path = dir_.filePath("report.pdf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    return path;
  }
  // Deletes the directory with the fixture, so a path from Write holds only within its own test.
  QTemporaryDir dir_;
};

TEST_F(ReportPageTest, EveryTextAtNinePointsWithLegendMarkersAndHarmonics) {
  const QString pdf = Write({Sample(12)});
  ASSERT_EQ(PdfPages(pdf), 1) << "pdfinfo (poppler-utils) is needed";
  const std::vector<double> sizes = PdfFontSizes(pdf);
  // Must stop the test here: min_element of an empty vector gives end(), which must not be
  // dereferenced.
  ASSERT_FALSE(sizes.empty()) << "pdftohtml (poppler-utils) is needed";
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), ReportMinimumPoints - 0.05);
  const QString text = PdfText(pdf);
  for (const char* expected :
       {"Kalvaro spectrum report", "Legend:", "Channel 1", "Reference 14:01:10 ch1",
        "Averaging: off", "Left marker (L): 3.027 kHz", "H2 -59.1 dBc", "figure line 12 of"}) {
    EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
  }
}

TEST_F(ReportPageTest, TextThatDoesNotFitContinuesOnTheNextPage) {
  const QString pdf = Write({Sample(160)});
  const int pages = PdfPages(pdf);
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(PdfText(pdf, 2).contains("Kalvaro spectrum report (continued)"));
  const QString text = PdfText(pdf);
  for (int i = 1; i <= 160; ++i) {
    const QString line = QString("figure line %1 of the measurements").arg(i);
    EXPECT_EQ(text.count(line), 1) << line.toStdString();
  }
  const std::vector<double> sizes = PdfFontSizes(pdf);
  ASSERT_FALSE(sizes.empty());
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), ReportMinimumPoints - 0.05);
}

TEST_F(ReportPageTest, SeveralReportsEachFromANewPageAndLongLinesWrapped) {
  ReportContent wide = Sample(1);
  // 80 times "word " and the last word make 426 characters without a line break.
  wide.Measurements = QString("word ").repeated(80) + "last-word-of-the-long-line";
  ReportContent summary;
  summary.Title = "Kalvaro measurement summary";
  summary.Measurements = "thd_db  -40.1 +/- 0.2";
  // Each report fits one page, so page n holds report n.
  const QString pdf = Write({Sample(1), wide, summary});
  ASSERT_EQ(PdfPages(pdf), 3);
  EXPECT_TRUE(PdfText(pdf, 2).contains("last-word-of-the-long-line"));
  EXPECT_TRUE(PdfText(pdf, 3).contains("Kalvaro measurement summary"));
  // The summary sets no markers, and the page says so.
  EXPECT_TRUE(PdfText(pdf, 3).contains("Markers: none"));
}

}  // namespace
}  // namespace kalvaro

namespace kalvaro {
namespace {

// The report's plot has the window's level axis: a peak at -1 dBFS over a
// floor below the picture lies 1/60 of the plot's height below its top on
// the automatic axis (0 to -60 dBFS), 11/30 on an axis from +10 dBFS at
// 5 dB a row (+10 to -20 dBFS).
TEST_F(ReportPageTest, PlotTakesTheLevelAxisOfTheView) {
  const auto peakAndFloor = [](const ReportContent& content) {
    QImage image(1026, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      DrawReportPlot(painter, image.rect(), content);
    }
    int peak = image.height();
    int floor = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != QColor(0, 128, 0)) continue;
        peak = std::min(peak, y);
        floor = std::max(floor, y);
      }
    }
    return std::pair{peak, floor};
  };
  ReportContent r = Sample(2);
  r.Traces.erase(r.Traces.begin());  // the live trace alone
  const auto [autoPeak, autoFloor] = peakAndFloor(r);
  r.TopDb = 10;
  r.DbPerDivision = 5;
  const auto [peak, floor] = peakAndFloor(r);
  ASSERT_GT(autoFloor - autoPeak, 100);
  EXPECT_NEAR(floor, autoFloor, 2);
  EXPECT_NEAR(double(floor - peak) / (autoFloor - autoPeak), (19.0 / 30) / (59.0 / 60), 0.02);
  // A linear axis (volts): from 1.2 of full scale at the top down to 0, the
  // peak at 10^(-1/20) = 0.891 of it, the floor (-80 dBFS) on the bottom line.
  r.TopMagnitude = 1.2;
  r.MagnitudePerDivision = 0.2;
  const auto [linearPeak, linearFloor] = peakAndFloor(r);
  EXPECT_NEAR(linearFloor, autoFloor, 2);
  EXPECT_NEAR(double(linearFloor - linearPeak) / (autoFloor - autoPeak),
              (std::pow(10.0, -1.0 / 20) / 1.2) / (59.0 / 60), 0.02);
}

// The report's plot with both markers and H2..H10 crowded at the low end of a
// full span: each label, found by its own colour away from its line, keeps
// clear of every other (the labels were written over each other before).
TEST(ReportPlot, CrowdedMarkerLabelsStandApart) {
  ReportContent r;
  r.BinWidth = 97.65625;
  r.Db = true;
  ReportTrace t;
  t.Colour = Qt::black;
  t.Name = "Channel 1";
  for (int k = 0; k < 1025; ++k) t.Values.push_back(-90 + 88 * std::exp(-(k - 31) * (k - 31) / 4.0));
  r.Traces.push_back(t);
  r.Markers = {{QColor::fromHsv(0, 255, 200), 31, "3 kHz"},
               {QColor::fromHsv(30, 255, 200), 62, "6.05 kHz"}};
  for (int h = 2; h <= 10; ++h) {
    r.Markers.push_back({QColor::fromHsv(30 * h, 255, 200), 30.72 * h, QString("H%1").arg(h)});
  }
  QImage image(1400, 800, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawReportPlot(painter, image.rect(), r);
  painter.end();
  // Where each marker's colour shows off its line's own columns.
  const double unit = image.width() / 700.0;
  std::vector<QRect> found(r.Markers.size());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      for (std::size_t i = 0; i < r.Markers.size(); ++i) {
        const QColor m = r.Markers[i].Colour;
        if (std::abs(c.red() - m.red()) + std::abs(c.green() - m.green()) +
                std::abs(c.blue() - m.blue()) > 30) {
          continue;
        }
        const double plotLeft = 4 * unit;
        const double plotWidth = image.width() - 8 * unit;
        const double px = plotLeft + r.Markers[i].Bin / 1024 * plotWidth;
        if (std::abs(x - px) <= 2 * unit) continue;
        found[i] = found[i].united(QRect(x, y, 1, 1));
      }
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    ASSERT_TRUE(found[i].isValid()) << r.Markers[i].Label.toStdString() << " not written";
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(found[i].adjusted(-2, -2, 2, 2).intersects(found[j]))
          << r.Markers[i].Label.toStdString() << " meets " << r.Markers[j].Label.toStdString();
    }
  }
}

}  // namespace
}  // namespace kalvaro
