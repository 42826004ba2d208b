// Labels that never collide, read from the pixels of the window's picture:
// every label drawn alone gives the pixels it must own, and the picture must
// show them untouched, apart from every other label's and off the markers'
// lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QPushButton>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "cycle_wait.h"
#include "display/markers.h"
#include "display/view_span.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// One label as the picture must show it: its glyphs (the text drawn alone on
// a blank picture of the same size) and its cell.
struct LabelPixels {
  PlotText Text;
  std::vector<QPoint> Glyphs;
};

std::vector<LabelPixels> LabelsOf(const Plot& plot) {
  std::vector<PlotText> texts = plot.Texts;
  texts.insert(texts.end(), plot.Overlay.Texts.begin(), plot.Overlay.Texts.end());
  const QRect picture(0, 0, plot.Image1.Width(), plot.Image1.Height());
  std::vector<LabelPixels> out;
  for (const PlotText& t : texts) {
    if (!t.Box.intersects(picture)) continue;
    Canvas alone(picture.width(), picture.height());
    alone.SetFontColor(t.Colour);
    alone.TextOut(t.Box.left(), t.Box.top(), t.Text);
    LabelPixels l{t, {}};
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (alone.Pixel(x, y) != BackgroundColor) l.Glyphs.emplace_back(x, y);
      }
    }
    out.push_back(l);
  }
  return out;
}

std::string Name(const PlotText& t) {
  return "\"" + t.Text.toStdString() + "\" at " + std::to_string(t.Box.x()) + "," +
         std::to_string(t.Box.y());
}

// The three rules on the picture's pixels: each label shows whole and nothing
// else in its cell; no two labels come within two pixels of each other (two
// texts closer than that read as one); no marker line runs through or along
// a label.
void ExpectLabelsApart(Plot& plot) {
  const Canvas& picture = plot.Image1;
  // The overlay's own pixels: what lifting it changes (a marker line and a
  // trace of the same colour are told apart so).
  const QImage shown = picture.Image().copy();
  LiftMarkers(plot);
  const QImage beneath = picture.Image().copy();
  ShowMarkers(plot);
  ASSERT_TRUE(picture.Image() == shown) << "the overlay is drawn the same again";
  const std::vector<LabelPixels> labels = LabelsOf(plot);
  const int w = picture.Width();
  const int h = picture.Height();
  // Which label's glyphs (grown by a pixel each way) lie on each pixel.
  std::vector<int> owner(static_cast<std::size_t>(w) * h, -1);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelPixels& l = labels[i];
    const QRect cell = l.Text.Box.intersected(QRect(0, 0, w, h));
    std::vector<char> glyph(static_cast<std::size_t>(w) * h, 0);
    for (const QPoint& p : l.Glyphs) glyph[p.y() * w + p.x()] = 1;
    int crossed = 0;
    QPoint first;
    TColor seen = 0;
    const auto count = [&](int x, int y, bool wrong) {
      if (wrong && crossed++ == 0) {
        first = QPoint(x, y);
        seen = picture.Pixel(x, y);
      }
    };
    for (const QPoint& p : l.Glyphs) count(p.x(), p.y(), picture.Pixel(p.x(), p.y()) != l.Text.Colour);
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        count(x, y, !glyph[y * w + x] && picture.Pixel(x, y) != BackgroundColor);
      }
    }
    EXPECT_EQ(crossed, 0) << Name(l.Text) << ": pixels of something else in it, first at "
                          << first.x() << "," << first.y() << " colour " << std::hex << seen;
    std::vector<int> clashes;
    for (const QPoint& p : l.Glyphs) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = p.x() + dx;
          const int y = p.y() + dy;
          if (x < 0 || y < 0 || x >= w || y >= h) continue;
          int& o = owner[y * w + x];
          if (o >= 0 && labels[o].Text.Label != l.Text.Label) clashes.push_back(o);
          if (o < 0) o = static_cast<int>(i);
        }
      }
    }
    std::sort(clashes.begin(), clashes.end());
    clashes.erase(std::unique(clashes.begin(), clashes.end()), clashes.end());
    for (const int o : clashes) {
      ADD_FAILURE() << Name(l.Text) << " runs into " << Name(labels[o].Text);
    }
  }
  const struct {
    bool set;
    int x;
    TColor colour;
  } markers[] = {{plot.Markers.LeftSet, plot.Markers.MarkerLeftX, LeftMarkerColor},
                 {plot.Markers.RightSet, plot.Markers.MarkerRightX, RightMarkerColor}};
  for (const auto& m : markers) {
    if (!m.set) continue;
    for (const LabelPixels& l : labels) {
      const QRect around = l.Text.Box.adjusted(-1, -1, 1, 1);
      if (m.x < around.left() || m.x > around.right()) continue;
      int on = 0;
      for (int y = std::max(around.top(), 0); y <= std::min(around.bottom(), h - 1); ++y) {
        const bool own = l.Text.Colour == m.colour &&
                         std::find(l.Glyphs.begin(), l.Glyphs.end(), QPoint(m.x, y)) != l.Glyphs.end();
        on += !own && picture.Pixel(m.x, y) == m.colour && shown.pixel(m.x, y) != beneath.pixel(m.x, y);
      }
      EXPECT_EQ(on, 0) << "the marker line at " << m.x << " runs through " << Name(l.Text);
    }
  }
}

// Counts the resizes of a window.
struct ResizeCounter : QObject {
  explicit ResizeCounter(QWidget& w) : height(w.height()) { w.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    count += e->type() == QEvent::Resize;
    return false;
  }
  int count = 0;
  int height;
};

class WindowLabelsTest : public WindowFixture {
 protected:
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void NoTwoLabelsMeet(const char* signal, LevelUnit unit = LevelUnit::Dbfs);
  int HarmonicLabels() const {
    int n = 0;
    for (const QRect& b : spec->Plot1.Overlay.PeakBoxes) n += b.isValid();
    return n;
  }
};

// A 3 kHz sine with its harmonics, both markers (the left one on the peak by
// "Marker to peak") and the harmonic markers H2..H10, in the dB view at the
// start size and at 1920 x 1080, over the standard span, the full span and a
// zoom: every label stands apart on the picture's own pixels. A clean sine,
// its H6..H10 at the rounding's noise crowding the top of the plot:
TEST_F(WindowLabelsTest, NoTwoLabelsMeetOnThePictureOfACleanSine) {
  NoTwoLabelsMeet("sine:3000:100,h2=-30,h3=-40");
}

// and one dithered by noise, H5 and the rest standing above it.
TEST_F(WindowLabelsTest, NoTwoLabelsMeetOnThePictureOfANoisySine) {
  NoTwoLabelsMeet("sine:3000:100,h2=-30,h3=-40,h5=-50,noise=0.5");
}

void WindowLabelsTest::NoTwoLabelsMeet(const char* signal, LevelUnit unit) {
  StartSimulator({"--ch1", signal});
  Recreate();
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Units[static_cast<std::size_t>(unit)]->trigger();
  spec->Markers1->HarmonicMarkers1->trigger();
  Start();
  for (const QSize size : {QSize(), QSize(1920, 1080)}) {
    if (size.isValid()) {
      spec->resize(size);
      ASSERT_TRUE(QTest::qWaitFor([&] { return spec->Image1->width() > 2 * PlotWidth; }));
    }
    for (const char* span : {"standard", "full", "zoom"}) {
      SCOPED_TRACE(std::string(span) + " at " + std::to_string(spec->Image1->width()) + " x " +
                   std::to_string(spec->Image1->height()));
      if (std::string(span) == "zoom") {
        spec->Span1->SetSpan(20, 120);  // about 2 to 11.7 kHz
      } else {
        (std::string(span) == "full" ? spec->Span1->FullSpan1 : spec->Span1->StandardSpan1)
            ->trigger();
      }
      spec->Markers1->MarkerToPeak1->trigger();
      const ViewSpan& view = spec->Plot1.Span;
      // The right marker on the second harmonic's column, among its labels.
      QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(view.ColumnOf(6000), 150));
      ASSERT_TRUE(spec->Plot1.Markers.LeftSet && spec->Plot1.Markers.RightSet);
      ExpectLabelsApart(spec->Plot1);
      // Every harmonic in the span keeps a label (its short form where the
      // whole one finds no room), and so does each marker.
      EXPECT_EQ(HarmonicLabels(), static_cast<int>(spec->Plot1.Overlay.Peaks.size()));
      EXPECT_TRUE(spec->Plot1.Overlay.Boxes[0].isValid() && spec->Plot1.Overlay.Boxes[1].isValid());
      if (std::string(span) == "full") {
        EXPECT_EQ(spec->Plot1.Overlay.Peaks.size(), 9u);
      }
      if (qEnvironmentVariableIsSet("KALVARO_LABELS_PICTURES")) {
        spec->Plot1.Image1.Image().save(QString("%1/%2-%3-%4.png")
                                            .arg(qEnvironmentVariable("KALVARO_LABELS_PICTURES"),
                                                 span, QString::number(spec->Image1->width()),
                                                 QString::number(qHash(QString(signal)) % 1000 +
                                                                 1000 * static_cast<int>(unit))));
      }
    }
  }
}

// The V view: the level labels and readouts in volts.
TEST_F(WindowLabelsTest, NoTwoLabelsMeetOnThePictureInVolts) {
  NoTwoLabelsMeet("sine:3000:100,h2=-30,h3=-40,h5=-50,noise=0.5", LevelUnit::Volts);
}

// With the marker table and the measurements panel both open at the start
// size, the table shows every row it has (two markers, their difference, the
// harmonics H2..H10) and the panel every line of its figures, and the plot
// keeps its size.
TEST_F(WindowLabelsTest, BothDocksShowAllTheyHoldAtTheStartSize) {
  StartSimulator({"--ch1", "sine:3000:100,h2=-30,h3=-40,noise=0.5"});
  Recreate();
  spec->Analysis1->DbView1->trigger();
  spec->Markers1->HarmonicMarkers1->trigger();
  Start();
  const QSize plot = spec->Image1->size();
  // The window is resized once for each dock it opens, and never after.
  ResizeCounter resizes(*spec);
  spec->Analysis1->Measurements1->trigger();
  QApplication::processEvents();
  EXPECT_LE(resizes.count, 1);
  spec->Markers1->MarkerTable1->trigger();
  QApplication::processEvents();
  EXPECT_LE(resizes.count, 2);
  spec->Markers1->MarkerToPeak1->trigger();
  QTest::mouseClick(spec->Image1, Qt::RightButton, {},
                    QPoint(spec->Plot1.Span.ColumnOf(6000), 150));
  QApplication::processEvents();
  EXPECT_LE(resizes.count, 2) << "more rows, more figures: no resize";
  EXPECT_EQ(spec->height(), resizes.height) << "the height stays";
  auto* table = qobject_cast<QTableWidget*>(spec->Markers1->TablePanel->widget());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 12);
  EXPECT_TRUE(table->isVisible());
  EXPECT_EQ(table->verticalScrollBar()->maximum(), 0)
      << "the table shows " << table->viewport()->height() << " of "
      << table->verticalHeader()->length() << " pixels of rows";
  auto* panel = spec->findChild<QDockWidget*>("MeasurementsPanel");
  ASSERT_NE(panel, nullptr);
  auto* scroll = qobject_cast<QScrollArea*>(panel->widget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->isVisible());
  EXPECT_GE(spec->MeasurementsText().count('\n'), 14) << spec->MeasurementsText().toStdString();
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
      << "the panel shows " << scroll->viewport()->height() << " of "
      << scroll->widget()->height() << " pixels of its figures";
  EXPECT_EQ(spec->Image1->size(), plot);
}

}  // namespace
}  // namespace kalvaro
