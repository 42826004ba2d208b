// The report, checked on the PDF as a user would read it: poppler's text of
// the page, its size and the plot's picture in it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/marker_tools.h"
#include "cycle_wait.h"
#include "pdf_reading.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

class WindowReportTest : public WindowFixture {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:1953.125:100,h2=-40"};
  }
  void Start() {
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  // The page's text, its layout kept.
  static QString Text(const QString& pdf) {
    return testing::PdfTool("pdftotext", {"-layout", pdf, "-"}).value_or(QString());
  }
  QTemporaryDir dir;
};

// A measurement of a tone on bin 20 with a marker on it, exported: one landscape page
// with the heading, the settings, the marker table, the figures and the plot
// as a picture finer than the screen's, showing channel 1's trace.
TEST_F(WindowReportTest, ExportedPdfHoldsHeadingSettingsFiguresAndPlot) {
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Measurements1->trigger();
  spec->Markers1->HarmonicMarkers1->trigger();
  Start();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(40, 150));  // bin 20
  const QString pdf = dir.filePath("bench");
  dialogs.fileAnswers = {pdf};
  spec->ExportReport1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  ASSERT_EQ(dialogs.fileDialogs.back().setup.filter, "*.pdf");
  ASSERT_TRUE(QFile::exists(pdf + ".pdf")) << "the suffix is added";
  EXPECT_EQ(spec->StatusText(), pdf + ".pdf");

  const std::optional<QString> info = testing::PdfTool("pdfinfo", {pdf + ".pdf"});
  ASSERT_TRUE(info) << "pdfinfo (poppler-utils) is needed";
  EXPECT_TRUE(info->contains(QRegularExpression("Pages:\\s+1\\n"))) << info->toStdString();
  const auto size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(*info);
  ASSERT_TRUE(size.hasMatch()) << info->toStdString();
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";

  const QString text = Text(pdf + ".pdf");
  const QString lines[] = {
      "Kalvaro spectrum report",
      "Date: " + QDate::currentDate().toString("yyyy-MM-dd"),
      QString("Source: port %1, 115200 baud").arg(QString::fromStdString(sim->device())),
      "Timebase: code 13, 1 ms/div; bin width 97.656 Hz",
      "Mode: CH 1; Setup: Input-AVR on, remove DC on, high pass filter off",
      "Window: Hann",
      "Averaging: off",
      "Span: 0 Hz to 24.902 kHz (bins 0 to 255)",
      "View: dB, 10 dB/div",
      "Left marker (L): 1.95",
      "Channel 1",
      "THD",
      "Legend:"};
  for (const QString& line : lines) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  // The harmonic markers the picture shows are in the marker table, at their level.
  const auto h2 = QRegularExpression("H2 (-[0-9.]+) dBc").match(text);
  ASSERT_TRUE(h2.hasMatch()) << text.toStdString();
  EXPECT_NEAR(h2.captured(1).toDouble(), -40, 0.5);
  // Every text at 9 points or more, as a reader's tools measure it.
  const std::vector<double> sizes = testing::PdfFontSizes(pdf + ".pdf");
  ASSERT_FALSE(sizes.empty()) << "pdftohtml (poppler-utils) is needed";
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), 8.95);
  const auto level = QRegularExpression("Left marker \\(L\\): [0-9.]+ kHz, (-?[0-9.]+) dBFS")
                         .match(text);
  ASSERT_TRUE(level.hasMatch()) << text.toStdString();
  EXPECT_NEAR(level.captured(1).toDouble(), 20 * std::log10(100 / 127.5), 0.2);

  // The plot: one picture, drawn at the writer's 300 dpi, not the screen's 513 pixels.
  const std::optional<QString> images = testing::PdfTool("pdfimages", {"-list", pdf + ".pdf"});
  ASSERT_TRUE(images);
  const QStringList rows = images->split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 3) << images->toStdString();  // two heading lines and one picture
  const QStringList columns = rows[2].simplified().split(' ');
  EXPECT_GT(columns[3].toInt(), 3 * 513) << rows[2].toStdString();
  ASSERT_TRUE(testing::PdfTool("pdfimages", {"-png", pdf + ".pdf", dir.filePath("plot")}));
  QImage plot(dir.filePath("plot-000.png"));
  ASSERT_FALSE(plot.isNull());
  plot = plot.convertToFormat(QImage::Format_RGB32);
  // Channel 1's trace runs across the plot; the green marker is one line.
  int greenColumns = 0;
  for (int x = 0; x < plot.width(); ++x) {
    for (int y = 0; y < plot.height(); ++y) {
      const QRgb p = plot.pixel(x, y);
      if (qRed(p) < 60 && qGreen(p) > 100 && qBlue(p) < 60) {
        ++greenColumns;
        break;
      }
    }
  }
  EXPECT_GT(greenColumns, plot.width() * 9 / 10);
}

// A loaded file is the source; "Print report..." goes through the print dialog.
TEST_F(WindowReportTest, PrintedReportNamesTheLoadedFile) {
  Start();
  dialogs.fileAnswers = {dir.filePath("record.hmg"), dir.filePath("record.hmg")};
  spec->Save1->trigger();
  spec->Load1->trigger();
  const QString pdf = dir.filePath("printed.pdf");
  dialogs.printAnswer = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  spec->PrintReport1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  const QString text = Text(pdf);
  EXPECT_TRUE(text.contains("Source: file " + dir.filePath("record.hmg"))) << text.toStdString();
  EXPECT_EQ(spec->Printer().pageLayout().orientation(), QPageLayout::Portrait)
      << "the report's landscape page is not the next print's";
  EXPECT_TRUE(text.contains("View: linear, automatic amplitude (AAR)"));
  EXPECT_TRUE(text.contains("Markers: none"));
}

TEST_F(WindowReportTest, NothingToReportBeforeAnyData) {
  for (QAction* item : {spec->PrintReport1, spec->ExportReport1}) {
    dialogs.boxes.clear();
    item->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "There is no spectrum to report yet.");
  }
  EXPECT_TRUE(dialogs.fileDialogs.empty());
}

}  // namespace
}  // namespace kalvaro
