// The window's views agree with each other: over one record, at every span,
// zoom, plot size and unit, a marker's label on the plot, its row in the
// marker table and its readout in the status bar show the same texts; a
// marker reads the same whatever the zoom and the size; the panel, the
// notice and the level axis name levels in the unit chosen; a marker the
// span leaves out says so instead of reading something else.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <map>

#include "app/analysis_menu.h"
#include "app/marker_tools.h"
#include "app/plot_view.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "display/frequency_label.h"
#include "display/report_page.h"
#include "files/waveform_file.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

constexpr int ToneBin = 50;       // in the plot's span
constexpr int AboveBin = 400;     // beyond it, below Nyquist: the notice names it
constexpr int LeftColumn = 100;   // bin 50
constexpr int RightColumn = 177;  // bin 88.5: half-way between two bins

struct Row {
  const char* name;
  bool db;
  double startBin, stopBin;  // the dB view's span
  QSize size;                // of the window; empty: its size at start
  LevelUnit unit;
  std::array<bool, 2> beyond;  // each marker lies beyond the span shown
};

class WindowViewStateTest : public WindowFixture {
 protected:
  void LoadRecord() {
    SampleBlock samples{};
    for (std::size_t n = 0; n < SampleCount; ++n) {
      samples[n] = static_cast<std::uint8_t>(
          std::lround(128 + 50 * std::sin(2 * M_PI * ToneBin * n / 2048.0) +
                      30 * std::sin(2 * M_PI * AboveBin * n / 2048.0)));
    }
    const QString path = config.filePath("record.hmg");
    ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), 13, samples).ok());
    dialogs.fileAnswers = {path};
    spec->Load1->trigger();
  }
  void Apply(const Row& r) {
    if (spec->Analysis1->DbView1->isChecked() != r.db) spec->Analysis1->DbView1->trigger();
    spec->Span1->SetSpan(r.startBin, r.stopBin);
    spec->Analysis1->Units[static_cast<std::size_t>(r.unit)]->trigger();
    const QSize size = r.size.isEmpty() ? startSize : r.size;
    spec->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return spec->PlotImage().size() == spec->Image1->size() &&
             (!r.size.isEmpty() || spec->Image1->width() == PlotWidth);
    }));
  }
  // The marker table's cells of the row named `name`.
  QStringList TableRow(const QString& name) const {
    for (const QString& line : spec->Markers1->TableText().split('\n')) {
      const QStringList cells = line.split('\t');
      if (cells.size() == 3 && cells[0] == name) return cells;
    }
    return {};
  }
  QSize startSize;
};

// The unit's mark in a level text.
bool InUnit(const QString& text, LevelUnit unit) {
  switch (unit) {
    case LevelUnit::Dbfs:
      return text.contains(" dBFS");
    case LevelUnit::Dbv:
      return text.contains(" dBV");
    case LevelUnit::Volts:
      return text.contains(QRegularExpression("[0-9] [mµn]?V")) && !text.contains("dB");
    default:
      return false;
  }
}

TEST_F(WindowViewStateTest, EveryViewOfAMarkerAgreesAtEverySpanSizeAndUnit) {
  startSize = spec->size();
  spec->Analysis1->Measurements1->setChecked(true);
  spec->Markers1->MarkerTable1->trigger();
  LoadRecord();
  ASSERT_TRUE(dialogs.boxes.empty());
  // The markers are placed once, in the plot's own picture: the right one
  // half-way between bins 88 and 89.
  QTest::mouseClick(spec->Image1, Qt::LeftButton, {}, QPoint(LeftColumn, 150));
  QTest::mouseClick(spec->Image1, Qt::RightButton, {}, QPoint(RightColumn, 150));
  ASSERT_EQ(spec->View.Markers[0], 50.0);
  ASSERT_EQ(spec->View.Markers[1], 88.5);
  // The linear view's labels read as they always did: column x is x * BinWidth / 2.
  ASSERT_EQ(spec->Plot1.Overlay.Frequency[1], "8.64 kHz");

  const QSize big(1000, 700);
  const QSize mid(820, 480);
  const Row rows[] = {
      {"linear", false, 0, 256, {}, LevelUnit::Dbfs, {false, false}},
      {"linear, large", false, 0, 256, big, LevelUnit::Dbfs, {false, false}},
      {"linear, middle, dBV", false, 0, 256, mid, LevelUnit::Dbv, {false, false}},
      {"dB", true, 0, 256, {}, LevelUnit::Dbfs, {false, false}},
      {"dB, large", true, 0, 256, big, LevelUnit::Dbfs, {false, false}},
      {"dB, full span", true, 0, 1024, {}, LevelUnit::Dbfs, {false, false}},
      {"dB, full span, middle", true, 0, 1024, mid, LevelUnit::Dbfs, {false, false}},
      {"dB, zoom", true, 40, 120, {}, LevelUnit::Dbfs, {false, false}},
      {"dB, zoom, large", true, 40, 120, big, LevelUnit::Dbfs, {false, false}},
      {"dB, zoom past the left marker", true, 60, 140, {}, LevelUnit::Dbfs, {true, false}},
      {"dB, dBV", true, 0, 256, {}, LevelUnit::Dbv, {false, false}},
      {"dB, full span, dBV, large", true, 0, 1024, big, LevelUnit::Dbv, {false, false}},
      {"dB, zoom, V", true, 40, 120, mid, LevelUnit::Volts, {false, false}},
      {"dB, V", true, 0, 256, {}, LevelUnit::Volts, {false, false}},
      {"dB, dBFS again", true, 0, 256, {}, LevelUnit::Dbfs, {false, false}},
  };
  // What each marker read in each view (and unit), the first time.
  std::map<std::pair<bool, int>, QString> frequencyOf;
  std::map<std::tuple<bool, int, int>, QString> levelOf;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Apply(r);
    const QString readout = spec->ReadoutText();
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "left marker" : "right marker");
      const QString name = i == 0 ? "L" : "R";
      const QStringList cells = TableRow(name);
      ASSERT_EQ(cells.size(), 3) << spec->Markers1->TableText().toStdString();
      const QString& frequency = cells[1];
      const QString& level = cells[2];
      // The readout says what the table says.
      EXPECT_TRUE(readout.contains(name + " " + frequency + " " + level)) << readout.toStdString();
      // The same frequency whatever the span, zoom, size and unit.
      const auto [f, fresh] = frequencyOf.emplace(std::pair{r.db, i}, frequency);
      EXPECT_EQ(frequency, f->second);
      const bool drawn = i == 0 ? spec->Plot1.Markers.LeftSet : spec->Plot1.Markers.RightSet;
      if (r.beyond[i]) {
        EXPECT_EQ(level, "beyond the plotted span");
        EXPECT_FALSE(drawn);
        continue;
      }
      ASSERT_TRUE(drawn);
      // The label on the plot: the same frequency, and in the dB view the same level.
      EXPECT_EQ(spec->Plot1.Overlay.Frequency[i], frequency);
      if (r.db) {
        EXPECT_EQ(spec->Plot1.Overlay.Readout[i], level);
        EXPECT_TRUE(InUnit(level, r.unit)) << level.toStdString();
        const auto [l, first] = levelOf.emplace(std::tuple{r.db, i, static_cast<int>(r.unit)}, level);
        EXPECT_EQ(level, l->second);
      } else {
        EXPECT_TRUE(level.startsWith("bin value ")) << level.toStdString();
      }
    }
    if (r.db) {
      // The level axis, the notice of the tone above the span and the panel
      // speak of levels in the same unit.
      for (const QString& label : spec->Plot1.LevelLabels) {
        EXPECT_TRUE(InUnit(label, r.unit)) << label.toStdString();
      }
      // The report's plot names its levels as the window's plot does.
      for (const QString& label : ReportLevelLabels(spec->Report())) {
        EXPECT_TRUE(InUnit(label, r.unit)) << "report: " << label.toStdString();
      }
      if (r.stopBin < AboveBin) {
        EXPECT_TRUE(spec->AboveBandText().contains(FrequencyLabel(AboveBin * spec->Plot1.BinWidth, 3,
                                                                  spec->Plot1.DecimalSeparator)
                                                       .ToQString()))
            << spec->AboveBandText().toStdString();
        EXPECT_TRUE(InUnit(spec->AboveBandText(), r.unit)) << spec->AboveBandText().toStdString();
      } else {
        EXPECT_EQ(spec->AboveBandText(), "") << "full span: nothing lies beyond it";
      }
    }
    EXPECT_EQ(spec->MeasurementsText().contains("dBV"), r.unit != LevelUnit::Dbfs)
        << spec->MeasurementsText().toStdString();
  }
}

}  // namespace
}  // namespace kalvaro
