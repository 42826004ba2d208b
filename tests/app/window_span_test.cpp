// The dB view's span in the window: the presets, zoom by a drag and by the
// wheel around the pointer, "Reset zoom", markers that keep their bins, and a
// plot that grows with the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "cycle_wait.h"
#include "display/view_span.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr double Bin = 97.65625;  // Hz per bin at 1 ms/div, the simulator's default
constexpr double ToneBin = 320;   // 31.25 kHz: above the plot's own span, below Nyquist

class WindowSpanTest : public WindowFixture {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:" + std::to_string(ToneBin * Bin) + ":100"};
  }
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void SetDbView(bool on) {
    if (spec->Analysis1->DbView1->isChecked() != on) spec->Analysis1->DbView1->trigger();
  }
  const ViewSpan& Span() const { return spec->Plot1.Span; }
  // The span chosen, in bins; the picture's own span follows it.
  double StartBin() const { return spec->Span1->StartBin(); }
  double StopBin() const { return spec->Span1->StopBin(); }
  // Whether the tone's peak is drawn at its column on the row of its level.
  bool ToneShown() const {
    const int x = Span().ColumnOf(ToneBin * Bin);
    const int y = Span().RowOf(Dbfs(spec->Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[static_cast<int>(ToneBin)]));
    return x >= 0 && x < Span().Width && spec->Plot1.Image1.Pixel(x, y) == Channel1Color;
  }
  void Drag(int from, int to) {
    QTest::mousePress(spec->Image1, Qt::LeftButton, {}, QPoint(from, 150));
    QTest::mouseMove(spec->Image1, QPoint((from + to) / 2, 150));
    QTest::mouseRelease(spec->Image1, Qt::LeftButton, {}, QPoint(to, 150));
  }
  void Wheel(int x, int notches) {
    const QPointF at(x, 150);
    QWheelEvent event(at, spec->Image1->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spec->Image1, &event);
  }
};

TEST_F(WindowSpanTest, PresetsDragAndWheelZoomAndReset) {
  Start();
  // The linear view keeps the plot's own span; the span menu waits for the
  // dB view.
  EXPECT_FALSE(spec->Span1->Menu->isEnabled());
  Wheel(200, 3);
  EXPECT_EQ(StopBin(), 256);

  SetDbView(true);
  EXPECT_TRUE(spec->Span1->Menu->isEnabled());
  EXPECT_TRUE(spec->Span1->StandardSpan1->isChecked()) << "the preset in use is ticked";
  EXPECT_FALSE(spec->Span1->FullSpan1->isChecked());
  EXPECT_EQ(StartBin(), 0);
  EXPECT_EQ(StopBin(), 256);
  EXPECT_FALSE(ToneShown());
  EXPECT_TRUE(spec->AboveBandText().contains("31.2 kHz")) << spec->AboveBandText().toStdString();

  spec->Span1->FullSpan1->trigger();
  EXPECT_TRUE(spec->Span1->FullSpan1->isChecked());
  EXPECT_FALSE(spec->Span1->StandardSpan1->isChecked());
  EXPECT_EQ(StartBin(), 0);
  EXPECT_EQ(StopBin(), 1024);
  EXPECT_EQ(Span().ColumnOf(1024 * spec->Plot1.BinWidth), PlotWidth - 1);
  EXPECT_TRUE(ToneShown());
  EXPECT_EQ(spec->AboveBandText(), "");

  // A drag over the tone selects that stretch of the span.
  const ViewSpan full = Span();
  const int from = full.ColumnOf(300 * Bin);
  const int to = full.ColumnOf(340 * Bin);
  Drag(from, to);
  EXPECT_NEAR(StartBin(), full.HzAt(from) / Bin, 1e-9);
  EXPECT_NEAR(StopBin(), full.HzAt(to) / Bin, 1e-9);
  EXPECT_TRUE(ToneShown());
  EXPECT_FALSE(spec->Plot1.Markers.LeftSet) << "a drag places no marker";
  // Dragged right to left it is the same stretch.
  spec->Span1->ResetZoom1->trigger();
  Drag(to, from);
  EXPECT_NEAR(StartBin(), full.HzAt(from) / Bin, 1e-9);

  // The wheel narrows the span around the pointer: the tone stays under it.
  const int x = Span().ColumnOf(ToneBin * Bin);
  const double width = StopBin() - StartBin();
  Wheel(x, 1);
  EXPECT_NEAR(StopBin() - StartBin(), 0.8 * width, 1e-9);
  // Within the column the pointer was in, now 1 / 0.8 as wide.
  EXPECT_NEAR(Span().XOf(ToneBin * Bin), x, 0.5 / 0.8);
  EXPECT_TRUE(ToneShown());
  Wheel(x, -2);  // and widens it
  EXPECT_NEAR(StopBin() - StartBin(), 1.25 * width, 1e-9);
  Wheel(x, 40);  // never narrower than a few bins
  EXPECT_NEAR(StopBin() - StartBin(), NarrowestSpanBins, 1e-9);
  EXPECT_TRUE(ToneShown());

  // "Reset zoom" goes back to the last preset chosen.
  spec->Span1->ResetZoom1->trigger();
  EXPECT_EQ(StopBin(), 1024);
  spec->Span1->StandardSpan1->trigger();
  EXPECT_EQ(StopBin(), 256);
  Wheel(100, 2);
  spec->Span1->ResetZoom1->trigger();
  EXPECT_EQ(StartBin(), 0);
  EXPECT_EQ(StopBin(), 256);
}

// A change of language draws the picture again with its texts in the new
// language, without waiting for the next measurement.
TEST_F(WindowSpanTest, LanguageChangeRedrawsThePicturesTexts) {
  Start();
  SetDbView(true);
  ASSERT_TRUE(spec->AboveBandText().startsWith("above the band")) << spec->AboveBandText().toStdString();
  const QImage english = spec->PlotImage();
  spec->TextItems[2]->trigger();  // Deutsch
  EXPECT_TRUE(spec->AboveBandText().startsWith(QString::fromUtf8("\u00fcber dem Band")))
      << spec->AboveBandText().toStdString();
  EXPECT_NE(spec->PlotImage(), english);
  spec->TextItems[1]->trigger();  // English
  EXPECT_TRUE(spec->AboveBandText().startsWith("above the band")) << spec->AboveBandText().toStdString();
  EXPECT_EQ(spec->PlotImage(), english);
}

// A marker stays on its bin while the span changes, is hidden while the span
// leaves it out, and reads the same frequency throughout.
TEST_F(WindowSpanTest, MarkersKeepTheirBinsThroughZoom) {
  SetDbView(true);
  spec->Analysis1->Snap1->trigger();
  spec->Span1->FullSpan1->trigger();
  Start();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(Span().ColumnOf(ToneBin * Bin), 150));
  ASSERT_TRUE(spec->Plot1.Markers.LeftSet);
  const QString readout = spec->ReadoutText();
  EXPECT_TRUE(readout.contains("31.25 kHz")) << readout.toStdString();

  spec->Span1->SetSpan(310, 330);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, Span().ColumnOf(ToneBin * Bin));
  EXPECT_EQ(spec->ReadoutText(), readout);
  spec->Span1->SetSpan(0, 256);
  EXPECT_FALSE(spec->Plot1.Markers.LeftSet);
  spec->Span1->SetSpan(0, 1024);
  ASSERT_TRUE(spec->Plot1.Markers.LeftSet);
  EXPECT_EQ(spec->Plot1.Markers.MarkerLeftX, Span().ColumnOf(ToneBin * Bin));
}

// A larger window gives a larger plot, the controls keep their column right
// of it; the window never gets small enough for anything to overlap; back at
// its own size the picture is the one it was.
TEST_F(WindowSpanTest, PlotGrowsWithTheWindow) {
  // A fixed amplitude: each picture is drawn at the same factor.
  spec->AvrCheckBox->click();
  Start();
  const QImage own = spec->PlotImage().copy();
  const QRect frame = spec->ScrollBox1->geometry();
  const int startLeft = spec->FFTButton->x();

  spec->resize(1400, 900);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->Image1->width() > PlotWidth; }));
  EXPECT_GE(spec->Image1->width(), 1.5 * PlotWidth);
  EXPECT_GT(spec->Image1->height(), PlotHeight);
  EXPECT_EQ(spec->PlotImage().size(), spec->Image1->size());
  const int grown = spec->Image1->width() - PlotWidth;
  EXPECT_EQ(spec->ScrollBox1->width(), frame.width() + grown);
  for (QWidget* control : std::initializer_list<QWidget*>{
           spec->FFTButton, spec->RunButton, spec->CancelButton, spec->TrackBar1,
           spec->AvrCheckBox, spec->Button2, spec->ModeRadioGroup}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_GT(control->x(), spec->ScrollBox1->geometry().right());
    EXPECT_LE(control->geometry().right(), spec->centralWidget()->width());
  }
  EXPECT_EQ(spec->FFTButton->x(), startLeft + grown);
  // The trace is drawn over the whole width: the grown picture is no copy
  // of the small one.
  // (The notice of the folded tone is written over the bottom line, where
  // the trace lies beside the tone's peak.)
  int traceColumns = 0;
  int lastTraceColumn = -1;
  for (int x = 0; x < spec->Image1->width(); ++x) {
    for (int y = 0; y < spec->Image1->height(); ++y) {
      if (spec->Plot1.Image1.Pixel(x, y) == Channel1Color) {
        ++traceColumns;
        lastTraceColumn = x;
        break;
      }
    }
  }
  // Bins 0..255 reach the column of bin 255, as on the plot's own size (up to
  // the line's end point, which a line leaves out there too).
  const int lastBinColumn = spec->Plot1.Span.ColumnOf(255 * spec->Plot1.BinWidth);
  EXPECT_EQ(lastTraceColumn, lastBinColumn - 1);
  EXPECT_GT(lastBinColumn, 1.5 * PlotWidth);
  EXPECT_GT(traceColumns, 0.9 * lastBinColumn);

  // The dB view at the grown size, with its grid of the plot's real size.
  SetDbView(true);
  EXPECT_EQ(spec->PlotImage().size(), spec->Image1->size());
  SetDbView(false);

  spec->resize(200, 100);
  QApplication::processEvents();
  EXPECT_GE(spec->centralWidget()->width(), 685);
  EXPECT_GE(spec->centralWidget()->height(), 335);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->Image1->width() == PlotWidth; }));
  EXPECT_EQ(spec->Image1->size(), QSize(PlotWidth, PlotHeight));
  EXPECT_EQ(spec->ScrollBox1->geometry(), frame);
  EXPECT_EQ(spec->FFTButton->x(), startLeft);
  EXPECT_TRUE(spec->PlotImage() == own) << "the picture at the plot's own size is as before";
}

}  // namespace
}  // namespace kalvaro
