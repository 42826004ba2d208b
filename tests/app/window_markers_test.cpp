// Markers that find things, labels that keep clear of each other, and
// reference traces, in the window against the simulator's tones of known
// frequency and level.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "cycle_wait.h"
#include "display/reference_traces.h"
#include "display/view_span.h"
#include "files/waveform_file.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr double Bin = 97.65625;  // Hz per bin at 1 ms/div, the simulator's default

// The left marker's frequency (Hz) as its readout shows it.
double LeftFrequency(const QString& readout) {
  static const QRegularExpression re(R"(L (-?[0-9.]+) (MHz|kHz|Hz|mHz) )");
  const auto m = re.match(readout);
  if (!m.hasMatch()) return NAN;
  const double unit = m.captured(2) == "MHz"   ? 1e6
                      : m.captured(2) == "kHz" ? 1e3
                      : m.captured(2) == "Hz"  ? 1
                                               : 1e-3;
  return m.captured(1).toDouble() * unit;
}

class WindowMarkersTest : public WindowFixture {
 protected:
  void Start() {
    QTest::mouseClick(spec->FFTButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*spec));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  }
  void Run(const std::string& signal) {
    StartSimulator({"--ch1", signal});
    Recreate();
    if (!spec->Analysis1->DbView1->isChecked()) spec->Analysis1->DbView1->trigger();
  }
  double Left() const { return LeftFrequency(spec->ReadoutText()); }
  // Every label box in the picture: grid, level labels, notices, harmonics
  // and the markers' own.
  // (A grid line's label beyond the picture's right edge is not drawn.)
  std::vector<QRect> Labels() const {
    const QRect picture(QPoint(0, 0), spec->PlotImage().size());
    std::vector<QRect> all;
    for (const QRect& r : spec->Plot1.LabelBoxes) {
      if (r.intersects(picture)) all.push_back(r);
    }
    for (const QRect& r : spec->Plot1.Overlay.Boxes) {
      if (r.isValid()) all.push_back(r);
    }
    return all;
  }
};

// "Marker to peak" lands on the fundamental; the next peaks to the right are
// its harmonics, each in turn, and back to the left; the keys do the same.
TEST_F(WindowMarkersTest, PeakSearchLandsOnKnownTones) {
  const double f1 = 3000;  // 30.72 bins: between two bins
  // Half a sample unit of noise dithers the 8-bit samples: without it their
  // rounding puts real spurs near -75 dBFS (the 65th harmonic folds to 5 kHz)
  // that a peak search rightly finds.
  Run("sine:3000:100,h2=-30,h3=-40,noise=0.5");
  Start();
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full span" : "own span");
    if (full) spec->Span1->FullSpan1->trigger();
    spec->Markers1->MarkerToPeak1->trigger();
    ASSERT_TRUE(spec->Plot1.Markers.LeftSet);
    EXPECT_NEAR(Left(), f1, Bin / 10) << spec->ReadoutText().toStdString();
    spec->Markers1->NextPeakRight1->trigger();
    EXPECT_NEAR(Left(), 2 * f1, Bin / 10) << spec->ReadoutText().toStdString();
    QTest::keyClick(spec.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(Left(), 3 * f1, Bin / 10) << spec->ReadoutText().toStdString();
    QTest::keyClick(spec.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(Left(), 2 * f1, Bin / 10);
    spec->Markers1->NextPeakLeft1->trigger();
    EXPECT_NEAR(Left(), f1, Bin / 10) << spec->ReadoutText().toStdString();
    // Nothing further left but DC: the marker stays.
    spec->Markers1->NextPeakLeft1->trigger();
    EXPECT_NEAR(Left(), f1, Bin / 10);
  }
}

// Harmonic markers at the harmonics the simulator puts in, with their levels
// relative to the fundamental; above Nyquist they fold back and say so.
TEST_F(WindowMarkersTest, HarmonicMarkersFindKnownHarmonics) {
  struct Case {
    double f1;
    std::string signal;
    std::vector<std::tuple<int, double, double>> known;  // order, dBc, within dB
  };
  const Case cases[] = {
      // h5 is a third of a sample unit, dithered by half a unit of noise: it
      // stands about 20 dB above the noise in its bin, known to about 1.5 dB.
      {3000,
       "sine:3000:100,h2=-30,h3=-40,h5=-50,noise=0.5",
       {{2, -30, 0.5}, {3, -40, 0.5}, {5, -50, 2.0}}},
      {37000, "sine:37000:100,h2=-30,h3=-36", {{2, -30, 0.5}, {3, -36, 0.5}}},
  };
  const double nyquist = 1024 * Bin;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Run(c.signal);
    spec->Span1->FullSpan1->trigger();
    spec->Markers1->HarmonicMarkers1->trigger();
    Start();
    const std::vector<HarmonicMark> marks = spec->Markers1->Harmonics();
    ASSERT_FALSE(marks.empty());
    for (const auto& [order, dbc, within] : c.known) {
      SCOPED_TRACE(order);
      const auto it = std::find_if(marks.begin(), marks.end(),
                                   [&](const HarmonicMark& m) { return m.Order == order; });
      ASSERT_NE(it, marks.end());
      const double at = order * c.f1;
      const bool aliased = at > nyquist;
      const double shown = aliased ? 2 * nyquist - at : at;
      EXPECT_EQ(it->Aliased, aliased);
      EXPECT_NEAR(it->Bin * Bin, shown, Bin / 10);
      EXPECT_NEAR(it->Dbc, dbc, within);
    }
    // Each mark carries its label in the picture; none covers another label.
    const QString table = [&] {
      spec->Markers1->MarkerTable1->trigger();
      return spec->Markers1->TableText();
    }();
    EXPECT_TRUE(table.contains("H2")) << table.toStdString();
    if (c.f1 * 3 > nyquist) {
      EXPECT_TRUE(table.contains("H3 alias")) << table.toStdString();
    }
  }
}

// With the grid's labels, the level labels, the harmonics' labels and two
// markers close together near the grid labels, no label covers another, at
// the plot's own size and grown.
TEST_F(WindowMarkersTest, NoLabelCoversAnother) {
  Run("sine:3000:100,h2=-30,h3=-40");
  spec->Markers1->HarmonicMarkers1->trigger();
  Start();
  for (const QSize size : {QSize(), QSize(1400, 900)}) {
    if (size.isValid()) {
      spec->resize(size);
      ASSERT_TRUE(QTest::qWaitFor([&] { return spec->Image1->width() > PlotWidth; }));
    }
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::to_string(full) + " " + std::to_string(spec->Image1->width()));
      (full ? spec->Span1->FullSpan1 : spec->Span1->StandardSpan1)->trigger();
      const ViewSpan& span = spec->Plot1.Span;
      // Both markers on the fundamental's column and just beside it, and one
      // on the first grid line, where its label would sit on "0 Hz".
      QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(span.ColumnOf(3000), 150));
      QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(span.ColumnOf(3000) + 3, 150));
      const std::vector<QRect> labels = Labels();
      EXPECT_GE(labels.size(), 10u);
      for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(QRect(0, 0, span.Width, span.Height).contains(labels[i]))
            << i << " at " << labels[i].x() << "," << labels[i].y() << " " << labels[i].width()
            << "x" << labels[i].height();
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
          EXPECT_FALSE(labels[i].intersects(labels[j]))
              << i << " and " << j << " at " << labels[i].x() << "," << labels[i].y() << " and "
              << labels[j].x() << "," << labels[j].y();
        }
      }
      QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(0, 150));
      const std::vector<QRect> again = Labels();
      for (std::size_t i = 0; i < again.size(); ++i) {
        for (std::size_t j = i + 1; j < again.size(); ++j) {
          EXPECT_FALSE(again[i].intersects(again[j])) << i << " and " << j;
        }
      }
    }
  }
}

// A stored reference is drawn dashed in its muted colour under the live
// trace of another record, read against by the marker table, saved as the
// export's table and read back from it exactly; a damaged table is refused
// with its reason.
TEST_F(WindowMarkersTest, StoredReferenceIsDrawnSavedAndReloaded) {
  Run("sine:" + std::to_string(40 * Bin) + ":100");
  Start();
  ReferenceMenu& refs = *spec->References1;
  refs.Store1->trigger();
  ASSERT_EQ(refs.References().size(), 1u);
  const ReferenceTrace stored = refs.References()[0];
  EXPECT_TRUE(stored.Name.endsWith(" ch1")) << stored.Name.toStdString();
  EXPECT_EQ(stored.Magnitude.size(), static_cast<std::size_t>(SoundBins));

  // Another record: a tone elsewhere, loaded from a file.
  SampleBlock other{};
  for (int n = 0; n < SoundPoints; ++n) {
    other[n] = static_cast<std::uint8_t>(std::lround(128 + 100 * std::sin(2 * M_PI * 90 * n / 2048.0)));
  }
  const QString wave = config.filePath("other.hmg");
  ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(wave).toStdString(), 13, other).ok());
  dialogs.fileAnswers = {wave};
  spec->Load1->trigger();
  const ViewSpan& span = spec->Plot1.Span;
  const TColor muted = MutedColor(Channel1Color);
  auto referenceAtTone = [&] {
    const int x = span.ColumnOf(40 * Bin);
    for (int dx = -2; dx <= 2; ++dx) {
      for (int y = 0; y < span.Height; ++y) {
        if (spec->Plot1.Image1.Pixel(x + dx, y) == muted) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(referenceAtTone()) << "the reference's peak shows under the new record";

  // The marker table reads the live level against the reference.
  spec->Markers1->MarkerTable1->trigger();
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(span.ColumnOf(40 * Bin), 150));
  EXPECT_TRUE(spec->Markers1->TableText().contains(QString::fromUtf8("\u0394 L - ") + stored.Name))
      << spec->Markers1->TableText().toStdString();

  // Hidden from the menu, it goes from the picture.
  refs.Menu->actions().last()->trigger();
  EXPECT_FALSE(referenceAtTone());
  refs.Menu->actions().last()->trigger();
  EXPECT_TRUE(referenceAtTone());

  const QString csv = config.filePath("refs.csv");
  dialogs.fileAnswers = {csv};
  refs.Save1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  refs.Clear1->trigger();
  EXPECT_TRUE(refs.References().empty());
  EXPECT_FALSE(referenceAtTone());
  dialogs.fileAnswers = {csv};
  refs.Load1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  ASSERT_EQ(refs.References().size(), 1u);
  EXPECT_EQ(refs.References()[0].Magnitude, stored.Magnitude);
  EXPECT_EQ(refs.References()[0].BinWidth, stored.BinWidth);
  EXPECT_TRUE(referenceAtTone());

  // A damaged table: refused, with the line and the reason; nothing added.
  QFile damaged(config.filePath("damaged.csv"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("bin,frequency_hz,ch1_magnitude,ch1_dbfs\n0,0,1,0\n1,97.65625,0.5\n");
  damaged.close();
  dialogs.fileAnswers = {damaged.fileName()};
  refs.Load1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.contains("line 3: 3 fields where the header has 4"))
      << dialogs.boxes[0].text.toStdString();
  EXPECT_EQ(refs.References().size(), 1u);

  // A named pipe with no writer, a device and a file larger than any table:
  // refused at once with the reason (the pipe must not hold the window).
  ASSERT_EQ(::mkfifo(QFile::encodeName(config.filePath("pipe.csv")).constData(), 0644), 0);
  {
    QFile huge(config.filePath("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64{1} << 30));
  }
  const std::pair<QString, QString> refusals[] = {
      {config.filePath("pipe.csv"), "a named pipe, not a file"},
      {"/dev/zero", "a device, not a file"},
      {config.filePath("huge.csv"), "larger than 1048576 bytes"}};
  for (const auto& [path, reason] : refusals) {
    SCOPED_TRACE(path.toStdString());
    dialogs.boxes.clear();
    dialogs.fileAnswers = {path};
    refs.Load1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(reason)) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(refs.References().size(), 1u);
  }
  dialogs.boxes.clear();

  // Up to four: a fifth replaces the oldest.
  for (int i = 0; i < 4; ++i) refs.Store1->trigger();
  EXPECT_EQ(refs.References().size(), static_cast<std::size_t>(MaxReferences));
  EXPECT_TRUE(refs.References()[0].Name.endsWith(" ch1"));
  EXPECT_FALSE(refs.References()[0].Name.startsWith("refs.csv"));
}

// A reference of the unchanged spectrum: kept with what it was made from,
// read against the live trace at Δ 0.0 dB on a tone between two bins (once
// 0.3 dB: the live level was refined, the reference's the nearest bin's);
// saved as a table whose header is the export's for the same data, with a
// column line that says what the column is, and read back with all of it.
TEST_F(WindowMarkersTest, UnchangedReferenceReadsZeroAndKeepsWhatItIs) {
  Run("sine:3000:100");  // 30.72 bins
  Start();
  ReferenceMenu& refs = *spec->References1;
  refs.Store1->trigger();
  ASSERT_EQ(refs.References().size(), 1u);
  const ReferenceTrace stored = refs.References()[0];
  EXPECT_EQ(stored.Window, WindowKind::Hann);
  EXPECT_EQ(stored.TimebaseCode, std::optional<std::uint8_t>(13));
  EXPECT_DOUBLE_EQ(stored.BinWidth, Bin);
  EXPECT_EQ(stored.Unit, LevelUnit::Dbfs);
  EXPECT_EQ(stored.Channel, "ch1");
  EXPECT_EQ(stored.Source, "scope");
  EXPECT_LE(std::abs(stored.Time.secsTo(QDateTime::currentDateTime())), 60);
  EXPECT_EQ(stored.Name, stored.Time.toString("HH:mm:ss") + " ch1");
  // Its level at the tone: a sine of 100 counts, 20 log10(100 / 127.5) dBFS,
  // to within the 8-bit samples' rounding.
  const int bin = 31;
  EXPECT_NEAR(20 * std::log10(stored.Magnitude[bin]), 20 * std::log10(100 / 127.5), 0.5)
      << "the nearest bin, less the window's scalloping";

  spec->Markers1->MarkerTable1->trigger();
  spec->Markers1->MarkerToPeak1->trigger();
  const QString row = QString::fromUtf8("\u0394 L - ") + stored.Name;
  const QStringList lines = spec->Markers1->TableText().split('\n');
  const auto found =
      std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(row); });
  ASSERT_NE(found, lines.end()) << spec->Markers1->TableText().toStdString();
  EXPECT_TRUE(found->endsWith("\t0.0 dB")) << found->toStdString();
  const double level = spec->ReadoutText().section(' ', 3, 3).toDouble();
  EXPECT_NEAR(level, 20 * std::log10(100 / 127.5), 0.1) << spec->ReadoutText().toStdString();

  // The table's header against the export's of the same data.
  const QString exported = config.filePath("spectrum.csv");
  dialogs.fileAnswers = {exported};
  spec->Analysis1->ExportSpectrum1->trigger();
  const QString saved = config.filePath("refs.csv");
  dialogs.fileAnswers = {saved};
  refs.Save1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  const auto lines_of = [](const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split('\n');
  };
  const QStringList a = lines_of(exported);
  const QStringList b = lines_of(saved);
  const auto line = [](const QStringList& l, const QString& start) {
    for (const QString& s : l) {
      if (s.startsWith(start)) return s;
    }
    return QString("(none)");
  };
  for (const char* start : {"# window: ", "# timebase code: ", "# 0 dBFS: ", "bin,"}) {
    EXPECT_EQ(line(b, start).toStdString(), line(a, start).toStdString()) << start;
  }
  EXPECT_EQ(line(b, "bin,"), "bin,frequency_hz,ch1_magnitude,ch1_dbfs");
  EXPECT_EQ(
      line(b, "# column ").toStdString(),
      ("# column ch1: reference \"" + stored.Name + "\", channel ch1, source \"scope\", time " +
       stored.Time.toString(Qt::ISODate) + ", window hann, timebase code 13, unit dbfs")
          .toStdString());
  // The rows are the export's: the same numbers.
  EXPECT_EQ(line(b, "30,"), line(a, "30,"));

  refs.Clear1->trigger();
  dialogs.fileAnswers = {saved};
  refs.Load1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
  ASSERT_EQ(refs.References().size(), 1u);
  const ReferenceTrace& back = refs.References()[0];
  EXPECT_EQ(back.Name, stored.Name);
  EXPECT_EQ(back.Window, stored.Window);
  EXPECT_EQ(back.TimebaseCode, stored.TimebaseCode);
  EXPECT_EQ(back.BinWidth, stored.BinWidth);
  EXPECT_EQ(back.Unit, stored.Unit);
  EXPECT_EQ(back.Channel, stored.Channel);
  EXPECT_EQ(back.Source, stored.Source);
  EXPECT_EQ(back.Time, stored.Time);
  EXPECT_EQ(std::vector<double>(back.Magnitude.begin(), back.Magnitude.begin() + 256),
            std::vector<double>(stored.Magnitude.begin(), stored.Magnitude.begin() + 256));
  // The export's own table, loaded as a reference: its column is the channel,
  // the file the source, and its window and timebase those of its lines.
  dialogs.fileAnswers = {exported};
  refs.Load1->trigger();
  ASSERT_EQ(refs.References().size(), 2u);
  const ReferenceTrace& fromExport = refs.References()[1];
  EXPECT_EQ(fromExport.Name, "spectrum.csv ch1");
  EXPECT_EQ(fromExport.Source, "spectrum.csv");
  EXPECT_EQ(fromExport.Window, WindowKind::Hann);
  EXPECT_EQ(fromExport.TimebaseCode, std::optional<std::uint8_t>(13));
  EXPECT_FALSE(fromExport.Time.isValid());
}

// A reference kept across runs is drawn as the window opens, on the grid of
// its own timebase, and the status bar names it, in English and in Deutsch;
// in the linear view it says where it is drawn. Without references the
// window opens as it always did: nothing drawn.
TEST_F(WindowMarkersTest, KeptReferenceIsDrawnAtStart) {
  Run("sine:" + std::to_string(40 * Bin) + ":100");
  Recreate();
  EXPECT_TRUE(spec->PlotImage().isNull()) << "nothing drawn before a record";
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Reference), "");
  Start();
  spec->References1->Store1->trigger();
  const ReferenceTrace stored = spec->References1->References()[0];
  Recreate();  // the view settings kept, read again
  ASSERT_EQ(spec->References1->References().size(), 1u);
  EXPECT_EQ(spec->References1->References()[0].Window, stored.Window);
  EXPECT_EQ(spec->References1->References()[0].Time, stored.Time);
  const QImage picture = spec->PlotImage();
  ASSERT_FALSE(picture.isNull()) << "the kept reference is drawn at once";
  const ViewSpan& span = spec->Plot1.Span;
  EXPECT_DOUBLE_EQ(spec->Plot1.BinWidth, Bin) << "on its own timebase's grid";
  bool atTone = false;
  for (int dx = -2; dx <= 2 && !atTone; ++dx) {
    for (int y = 0; y < span.Height && !atTone; ++y) {
      atTone = spec->Plot1.Image1.Pixel(span.ColumnOf(40 * Bin) + dx, y) == stored.Colour;
    }
  }
  EXPECT_TRUE(atTone);
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Reference), "Reference " + stored.Name);
  spec->TextItems[2]->trigger();  // Deutsch
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Reference), "Referenz " + stored.Name);
  spec->TextItems[1]->trigger();        // English
  spec->Analysis1->DbView1->trigger();  // the linear view
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Reference),
            "Reference " + stored.Name + " (drawn in the dB view)");

  // A line an earlier version kept (name, bin width, first bin, shown, colour,
  // magnitudes) still reads, as a reference of unknown origin; a line naming a
  // window this version does not know is refused and changes nothing.
  QStringList cells = spec->References1->ToSettings().value(0).split('\t');
  ASSERT_EQ(cells.size(), 12);
  EXPECT_EQ(cells.mid(6, 4), (QStringList{"hann", "13", "dbfs", "ch1"}));
  EXPECT_TRUE(spec->References1->FromSettings({cells.mid(0, 6).join('\t')}));
  ASSERT_EQ(spec->References1->References().size(), 1u);
  const ReferenceTrace& older = spec->References1->References()[0];
  EXPECT_FALSE(older.Window);
  EXPECT_FALSE(older.Time.isValid());
  EXPECT_EQ(older.Magnitude, stored.Magnitude);
  cells[6] = "kaiser";
  EXPECT_FALSE(spec->References1->FromSettings({cells.join('\t')}));
  EXPECT_FALSE(spec->References1->References()[0].Window);
}

}  // namespace
}  // namespace kalvaro
