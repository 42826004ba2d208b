// "Print" and "Printer": one page with the window's client area at its
// physical size, checked on the PDF that a user without a printer gets.
#include "app/window_print.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/dialog_host.h"
#include "app/sa.h"
#include "pdf_reading.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

using WindowPrintTest = WindowFixture;

// The smallest rectangle holding every pixel that is not white.
QRect InkBox(const QImage& image) {
  // A default QRect is null and uniting it with a pixel gives that pixel, so the box starts at the
  // first ink found; a wholly white image returns the null rectangle.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    // Reading a line as QRgb needs 32 bits per pixel, so callers convert the image to such a
    // format first.
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Grey levels from 250 to 255 count as paper, so faint smoothing at an edge doesn't widen
      // the box.
      if (qGray(line[x]) < 250) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Each axis scales by its own resolution: 685 x 300 / 96 = 2140.625 gives 2141 across, while 352 x
// 600 / 96 gives exactly 2200 down. The last case has a large product, 100000 x 2400 = 240000000,
// before the division.
TEST(PrintedSizeTest, ScalesFrom96DotsPerInchRoundingToTheNearest) {
  struct Case {
    QSize image;
    int dpiX, dpiY;
    QSize printed;
  };
  const Case cases[] = {{{685, 352}, 96, 96, {685, 352}},
                        {{685, 352}, 300, 600, {2141, 2200}},  // 2140.625 rounds up
                        {{685, 352}, 1200, 1200, {8563, 4400}},
                        {{1, 1}, 47, 48, {0, 1}},  // 0.49 down, 0.5 up
                        {{100000, 3}, 2400, 100, {2500000, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpiX);
    EXPECT_EQ(PrintedSize(c.image, c.dpiX, c.dpiY), c.printed);
  }
}

TEST_F(WindowPrintTest, ClientImageIsTheWindowBelowTheMenuBar) {
  const QImage image = spec->ClientImage();
  // The size is compared in device-independent pixels, so a screen scale factor doesn't change the
  // expected figures. Below, bottom() is the last row inside the rectangle, hence 351 for a height
  // of 352.
  EXPECT_EQ(image.deviceIndependentSize(), QSizeF(685, 352));
  // The status bar is its bottom line of 17 pixels.
  EXPECT_EQ(spec->StatusBar1->geometry().bottom() - spec->centralWidget()->y(), 351);
}

TEST_F(WindowPrintTest, PrintToPdfGivesOnePageWithTheImageAtItsPhysicalSize) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("window.pdf");
  constexpr int Dpi = 300;
  // Takes the user's place in the print dialog: it sets up the printer it is handed, and returning
  // true confirms.
  dialogs.printAnswer = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(Dpi);
    return true;
  };
  spec->Print1->trigger();
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_TRUE(dialogs.boxes.empty());

  const std::optional<QString> info = testing::PdfTool("pdfinfo", {pdf});
  ASSERT_TRUE(info) << "pdfinfo (poppler-utils) is needed";
  EXPECT_TRUE(info->contains(QRegularExpression("Pages:\\s+1\\n"))) << info->toStdString();

  const QString prefix = dir.filePath("page");
  // The page is rasterised at the printer's own resolution, so one pixel of the picture is one
  // printer dot and the sizes below compare directly. With -singlefile the output name is the
  // prefix plus ".png", without a page number.
  ASSERT_TRUE(
      testing::PdfTool("pdftoppm", {"-r", QString::number(Dpi), "-png", "-singlefile", pdf, prefix}));
  const QImage page(prefix + ".png");
  ASSERT_FALSE(page.isNull());
  const QRect ink = InkBox(page.convertToFormat(QImage::Format_RGB32));
  // The image is expected at the top left corner of the printable area, not of the sheet; one
  // pixel of tolerance absorbs rounding.
  const QRect paper = spec->Printer().pageLayout().paintRectPixels(Dpi);
  EXPECT_NEAR(ink.left(), paper.left(), 1);
  EXPECT_NEAR(ink.top(), paper.top(), 1);
  EXPECT_NEAR(ink.width(), 2141, 1);   // 685 x 300 / 96 = 2140.6
  EXPECT_NEAR(ink.height(), 1100, 1);  // 352 x 300 / 96
}

TEST_F(WindowPrintTest, CancelledPrintDialogPrintsNothing) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("never.pdf");
  // The output file is set even though the dialog is refused, so a print that ignored the false
  // would leave a file to find.
  dialogs.printAnswer = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return false;
  };
  spec->Print1->trigger();
  EXPECT_FALSE(QFile::exists(pdf));
}

// "Printer" chooses the printer and its page; the next print goes there, as
// chosen, once its dialog is confirmed as it stands.
TEST_F(WindowPrintTest, PrinterChoosesThePrinterAndPageOfTheNextPrint) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("chosen.pdf");
  dialogs.pageSetupAnswer = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
  };
  spec->Printer1->trigger();
  EXPECT_EQ(dialogs.pageSetups, 1);
  EXPECT_FALSE(QFile::exists(pdf)) << "setting up prints nothing";
  QPrinter* used = nullptr;
  // This answer changes nothing on the printer, so the PDF format, file name and landscape page
  // can only come from the set-up before it.
  dialogs.printAnswer = [&](QPrinter& printer) {
    used = &printer;
    return true;
  };
  spec->Print1->trigger();
  ASSERT_EQ(used, &spec->Printer());
  EXPECT_TRUE(dialogs.boxes.empty());
  const std::optional<QString> info = testing::PdfTool("pdfinfo", {pdf});
  ASSERT_TRUE(info) << "pdfinfo (poppler-utils) is needed";
  const QRegularExpression size("Page size:\\s+([0-9.]+) x ([0-9.]+)");
  const QRegularExpressionMatch match = size.match(*info);
  ASSERT_TRUE(match.hasMatch()) << info->toStdString();
  EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble()) << "landscape";
}

// The real set-up behind "Printer" is a print dialog, so that it can choose
// the printer, not only the page; confirming it prints nothing.
TEST_F(WindowPrintTest, PrinterSetupCanChooseThePrinter) {
  QtDialogHost host;
  QPrinter printer;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("never.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  bool printDialog = false;
  // The dialog runs its own event loop inside the call below, so only a timer can reach it. The
  // function looks for a modal widget and tries again every 10 ms until there is one.
  std::function<void()> whenShown = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      QTimer::singleShot(10, whenShown);
      return;
    }
    // The kind of dialog is noted before it is closed. Any QDialog is accepted, so a wrong kind
    // fails the check afterwards instead of blocking the test.
    printDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
    qobject_cast<QDialog*>(modal)->accept();
  };
  // Must be queued before the set-up call, which waits until the dialog is closed.
  QTimer::singleShot(0, whenShown);
  host.ExecPageSetupDialog(spec.get(), printer);
  EXPECT_TRUE(printDialog);
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(WindowPrintTest, UnwritablePdfIsReported) {
  // The folder doesn't exist, so the file can't be created although the dialog is confirmed; the
  // failure must reach the user as one error box naming the path.
  dialogs.printAnswer = [](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/nonexistent-folder/x.pdf");
    return true;
  };
  spec->Print1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].error);
  EXPECT_TRUE(dialogs.boxes[0].text.contains("/nonexistent-folder/x.pdf"));
}

}  // namespace
}  // namespace kalvaro
