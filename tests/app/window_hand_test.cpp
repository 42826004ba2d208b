// The plot under the hand: the readout under the pointer at known bins in
// the linear, dB and V views; the clipboard after Ctrl+C and Ctrl+Shift+C;
// the level axis zoomed by the wheel and moved by a drag over its labels,
// "Auto level" and the axis kept between runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/level_axis.h"
#include "app/marker_tools.h"
#include "app/plot_hand.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/status_sections.h"
#include "display/report_page.h"
#include "cycle_wait.h"
#include "display/view_span.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr double Bin = 97.65625;  // Hz per bin at 1 ms/div, the simulator's default
constexpr int ToneBin = 32;       // 3.125 kHz, on a bin of both analyses
constexpr double ToneCodes = 100;  // peak, of 127.5 codes to full scale

class WindowHandTest : public WindowFixture {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:" + std::to_string(ToneBin * Bin) + ":" + std::to_string(ToneCodes),
            "--ch2", "sine:1000:10"};
  }
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void SetDbView(bool on) {
    if (spec->Analysis1->DbView1->isChecked() != on) spec->Analysis1->DbView1->trigger();
  }
  QString Pointer() const { return spec->StatusSectionText(StatusSection::Pointer); }
  void MoveTo(int x, int y = 150) { QTest::mouseMove(spec->Image1, QPoint(x, y)); }
  void Leave() {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(spec->Image1, &leave);
  }
  void Wheel(int x, int y, int notches) {
    const QPointF at(x, y);
    QWheelEvent event(at, spec->Image1->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spec->Image1, &event);
  }
  void DragAxis(int dy) {
    const int x = spec->Image1->width() - 20;
    QTest::mousePress(spec->Image1, Qt::LeftButton, {}, QPoint(x, 100));
    QTest::mouseMove(spec->Image1, QPoint(x, 100 + dy / 2));
    QTest::mouseRelease(spec->Image1, Qt::LeftButton, {}, QPoint(x, 100 + dy));
  }
  // The level labels the picture names, bottom to top.
  QStringList Labels() const {
    QStringList labels;
    for (const QString& l : spec->Plot1.LevelLabels) labels << l;
    return labels;
  }
};

// The pointer reads what a marker put in its column reads: the frequency,
// and in the dB view the level in the unit the axis shows; checked against
// the tone's true frequency and level.
TEST_F(WindowHandTest, PointerReadsWhatAMarkerReadsAtKnownBins) {
  Start();
  MoveTo(2 * ToneBin);
  // The linear view: the frequency alone, as a marker's label there reads it.
  EXPECT_EQ(Pointer(), "3.12 kHz");
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(2 * ToneBin, 150));
  EXPECT_TRUE(spec->ReadoutText().startsWith("L " + Pointer() + " ")) << spec->ReadoutText().toStdString();
  MoveTo(2 * 10 + 1);  // between bins 10 and 11: the column's own frequency
  EXPECT_EQ(Pointer(), "1.03 kHz");
  Leave();
  EXPECT_EQ(Pointer(), "") << "cleared when the pointer leaves";

  SetDbView(true);
  const double dbfs = 20 * std::log10(ToneCodes / 127.5);  // -2.11
  const double vrms = ToneCodes / 25 * 1.0 / std::sqrt(2.0);  // 1 V/div, 25 codes/div
  struct Case {
    int unit;  // index of the "Units" menu
    QString level;
  } cases[] = {{0, QString::number(dbfs, 'f', 1) + " dBFS"},
               {1, QString::number(20 * std::log10(vrms), 'f', 2) + " dBV uncal."},
               {4, QString::number(vrms, 'f', 2) + " V uncal."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.toStdString());
    spec->Analysis1->Units[static_cast<std::size_t>(c.unit)]->trigger();
    const int x = spec->Plot1.Span.ColumnOf(ToneBin * Bin);
    MoveTo(x);
    EXPECT_EQ(Pointer(), "3.125 kHz " + c.level);
    QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(x, 150));
    EXPECT_TRUE(spec->ReadoutText().startsWith("L " + Pointer())) << spec->ReadoutText().toStdString();
  }
}

TEST_F(WindowHandTest, NothingDrawnNothingRead) {
  MoveTo(100);
  EXPECT_EQ(Pointer(), "");
  QApplication::clipboard()->setText("before");
  QTest::keyClick(spec.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// Ctrl+C: the measurement table and the marker table, tab-separated, with
// the panel's and the marker table's own texts; Ctrl+Shift+C: the plot.
TEST_F(WindowHandTest, CopiesTheTablesAndThePlot) {
  spec->Analysis1->Measurements1->trigger();
  spec->Markers1->MarkerTable1->trigger();
  SetDbView(true);
  Start();
  Start();  // a history of two records: means and intervals
  spec->Image1MouseDown(Qt::LeftButton, 2 * ToneBin, 150);
  spec->Image1MouseDown(Qt::RightButton, 2 * 20, 150);

  QTest::keyClick(spec.get(), Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  const QStringList parts = copied.split("\n\n");
  ASSERT_EQ(parts.size(), 2) << copied.toStdString();
  const QStringList figures = parts[0].split('\n');
  EXPECT_EQ(figures[0], "Channel\tFigure\tValue\tMean\t95 % interval");
  ASSERT_EQ(figures.size(), 1 + 1 + 6) << parts[0].toStdString();  // fundamental, six figures
  const QString panel = spec->MeasurementsText();
  for (int r = 1; r < figures.size(); ++r) {
    const QStringList cells = figures[r].split('\t');
    ASSERT_EQ(cells.size(), 5) << figures[r].toStdString();
    EXPECT_EQ(cells[0], "Channel 1");
    // The same digits as the panel.
    EXPECT_TRUE(panel.contains(cells[2])) << cells[2].toStdString();
    if (!cells[3].isEmpty()) {
      EXPECT_TRUE(panel.contains("mean " + cells[3])) << cells[3].toStdString();
    }
    if (!cells[4].isEmpty()) {
      EXPECT_TRUE(panel.contains(cells[4])) << cells[4].toStdString();
    }
  }
  EXPECT_EQ(figures[1], "Channel 1\tfundamental\t3.125 kHz, " +
                            QString::number(20 * std::log10(ToneCodes / 127.5), 'f', 2) +
                            " dBFS\t\t");
  EXPECT_EQ(parts[1], "Marker\tFrequency\tLevel\n" + spec->Markers1->TableText() + "\n");
  EXPECT_TRUE(parts[1].contains("\nL\t3.125 kHz\t")) << parts[1].toStdString();

  QTest::keyClick(spec.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const QImage picture = QApplication::clipboard()->image();
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
            spec->PlotImage().convertToFormat(QImage::Format_RGB32));

  // The measurements panel's text, selected with the mouse, copies itself.
  auto* label = spec->findChild<QLabel*>("MeasurementsText");
  ASSERT_NE(label, nullptr);
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
  label->setSelection(0, 9);
  ASSERT_TRUE(QTest::qWaitFor([&] { return label->hasFocus(); }));
  QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), label->selectedText());
  EXPECT_EQ(label->selectedText(), "Channel 1");

  // A text field with the focus keeps Ctrl+C.
  auto* dock = new QDockWidget("field", spec.get());
  auto* field = new QLineEdit("typed text", dock);
  dock->setWidget(field);
  spec->addDockWidget(Qt::BottomDockWidgetArea, dock);
  spec->activateWindow();
  field->setFocus();
  field->selectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "typed text");
}

// The wheel over the level labels changes the dB a row around the level
// under the pointer, a drag there moves the top; "Auto level" gives the
// start picture back pixel for pixel, and the axis outlives the window.
TEST_F(WindowHandTest, LevelAxisZoomsMovesResetsAndIsKept) {
  SetDbView(true);
  Start();
  const QImage start = spec->PlotImage();
  const QStringList startLabels = Labels();
  EXPECT_EQ(startLabels, (QStringList{"-60 dBFS", "-50 dBFS", "-40 dBFS", "-30 dBFS",
                                      "-20 dBFS", "-10 dBFS"}));
  const int axis = spec->Image1->width() - 20;

  // Over the traces the wheel still zooms the span.
  Wheel(100, 150, 1);
  EXPECT_EQ(spec->Plot1.Span.TopDb, 0);
  Wheel(100, 150, -1);

  // One notch at row 150 (-30.4 dBFS): 5 dB a row, the pivot kept,
  // the top on a tenth of a row: -30.4 + 30.4 / 2 = -15.2 -> -15.0.
  Wheel(axis, 150, 1);
  EXPECT_EQ(spec->Plot1.Span.TopDb, -15);
  EXPECT_EQ(spec->Plot1.Span.BottomDb, -45);
  EXPECT_EQ(Labels(), (QStringList{"-45 dBFS", "-15 dBFS"}));
  // A drag down by 150 of 300 rows: three grid rows, the levels move down.
  DragAxis(150);
  EXPECT_EQ(spec->Plot1.Span.TopDb, 0);
  EXPECT_EQ(Labels(), (QStringList{"-30 dBFS", "0 dBFS"}));
  EXPECT_TRUE(spec->Report().Settings.contains("View: dB, 5 dB/div from 0 dBFS at the top"))
      << spec->Report().Settings.join('\n').toStdString();
  EXPECT_FALSE(spec->Plot1.Markers.LeftSet) << "a drag of the axis places no marker";
  // The tone is drawn on the row of its level on that axis.
  const double dbfs = 20 * std::log10(ToneCodes / 127.5);
  const int x = spec->Plot1.Span.ColumnOf(ToneBin * Bin);
  const int row = spec->Plot1.Span.RowOf(dbfs);
  EXPECT_EQ(row, static_cast<int>(std::nearbyint(-2 + (0 - dbfs) / 30 * 300)));
  EXPECT_GT(row, 10);
  bool drawn = false;
  for (int dy = -1; dy <= 1; ++dy) drawn |= spec->Plot1.Image1.Pixel(x, row + dy) == Channel1Color;
  EXPECT_TRUE(drawn);
  // Two notches towards the user: 10, then 20 dB a row.
  Wheel(axis, 0, -2);
  EXPECT_EQ(spec->Plot1.Span.BottomDb - spec->Plot1.Span.TopDb, -120);
  // The menu's scale is the axis' new step; its top stays.
  const double top = spec->Plot1.Span.TopDb;
  spec->Analysis1->CoarseScale1->trigger();  // on: 20 dB a row, as it was
  spec->Analysis1->CoarseScale1->trigger();  // off: 10 dB a row
  EXPECT_EQ(spec->Plot1.Span.TopDb, top);
  EXPECT_EQ(spec->Plot1.Span.BottomDb - spec->Plot1.Span.TopDb, -60);

  // "Auto level": the start picture, pixel for pixel.
  spec->Level1->AutoLevel1->trigger();
  EXPECT_EQ(Labels(), startLabels);
  EXPECT_EQ(spec->PlotImage(), start);

  // Kept through a restart.
  Wheel(axis, 150, 1);
  DragAxis(-100);  // up by two rows: the top falls to -25
  EXPECT_EQ(spec->Plot1.Span.TopDb, -25);
  Recreate();
  Start();
  EXPECT_EQ(spec->Plot1.Span.TopDb, -25);
  EXPECT_EQ(spec->Plot1.Span.BottomDb, -55);
  EXPECT_EQ(Labels(), (QStringList{"-55 dBFS", "-25 dBFS"}));

  // "Reset view" clears it, for this run and the next.
  spec->ResetView1->trigger();
  EXPECT_FALSE(spec->View.Level);
  Recreate();
  EXPECT_FALSE(spec->View.Level);
}

// In V the level axis becomes linear in volts: a square wave near full
// scale, whose fundamental (4 / pi of its amplitude) lies above 0 dBFS and
// so above the automatic axis' top, shows below the top of a zoomed axis, on
// the row its volts have there; the labels are round volts; "Auto level"
// gives the start picture back.
class WindowHandSquareTest : public WindowHandTest {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "square:" + std::to_string(ToneBin * Bin) + ":120"};
  }
};

TEST_F(WindowHandSquareTest, VoltsAxisShowsASquaresFundamentalAboveFullScale) {
  SetDbView(true);
  spec->Analysis1->Units[4]->trigger();  // V
  Start();
  const QImage start = spec->PlotImage();
  // Simulator and window at 1 V/div and 25 codes a division: 120 codes are
  // 4.8 V, the fundamental 4 / pi * 4.8 V / sqrt 2 = 4.32 Vrms; full scale
  // (127.5 codes) 3.61 Vrms, the automatic axis' top.
  const double fundamental = 4 / M_PI * 120.0 / 25 / std::sqrt(2.0);
  const double fullScale = 127.5 / 25 / std::sqrt(2.0);
  const int x = spec->Plot1.Span.ColumnOf(ToneBin * Bin);
  EXPECT_GT(20 * std::log10(fundamental / fullScale), 1.5);
  EXPECT_EQ(spec->Plot1.Image1.Pixel(x, 0), Channel1Color) << "run off the top";

  // One notch towards the user over the axis at row 150: the axis made
  // linear (1 V a row from 6 V), then 2 V a row around the volts of row 150
  // on the automatic axis (-30.4 dBFS), the top on a whole row: 12 V.
  const double pivot = fullScale * std::pow(10.0, -30.4 / 20);
  const double top = std::nearbyint((pivot + (6 - pivot) * 2) / 2) * 2;
  ASSERT_EQ(top, 12);
  Wheel(spec->Image1->width() - 20, 150, -1);
  EXPECT_EQ(Labels(), (QStringList{"0.00 V", "12.0 V uncal."}));
  ASSERT_TRUE(spec->Plot1.Span.Linear);
  EXPECT_TRUE(
      spec->Report().Settings.contains("View: levels in V, 2.00 V a row from 12.0 V at the top"))
      << spec->Report().Settings.join('\n').toStdString();
  const int row = static_cast<int>(std::nearbyint(-2 + (top - fundamental) / 2 * 50));
  EXPECT_EQ(spec->Plot1.Span.RowOf(20 * std::log10(fundamental / fullScale)), row);
  bool drawn = false;
  for (int dy = -1; dy <= 1; ++dy) drawn |= spec->Plot1.Image1.Pixel(x, row + dy) == Channel1Color;
  EXPECT_TRUE(drawn) << "the fundamental on row " << row;
  EXPECT_NE(spec->Plot1.Image1.Pixel(x, 0), Channel1Color);
  // The pointer over the peak reads its volts, as a marker would.
  MoveTo(x);
  EXPECT_TRUE(Pointer().startsWith("3.125 kHz 4.3")) << Pointer().toStdString();

  // Kept through a restart, with the unit.
  const LevelRange kept = *spec->View.Level;
  Recreate();
  Start();
  ASSERT_TRUE(spec->View.Level);
  EXPECT_EQ(*spec->View.Level, kept);
  EXPECT_EQ(Labels(), (QStringList{"0.00 V", "12.0 V uncal."}));

  // Another unit: the linear axis of volts goes, the automatic axis comes.
  spec->Analysis1->Units[1]->trigger();  // dBV
  EXPECT_FALSE(spec->View.Level);
  spec->Analysis1->Units[4]->trigger();
  EXPECT_EQ(spec->PlotImage(), start);
  Wheel(spec->Image1->width() - 20, 150, -1);
  spec->Level1->AutoLevel1->trigger();
  EXPECT_EQ(spec->PlotImage(), start);
}

}  // namespace
}  // namespace kalvaro
