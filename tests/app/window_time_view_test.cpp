// The time view in the window: hidden at start; once shown it draws the record
// that reached the plot (Load, Start, in the channels the mode draws) sample
// for sample as numpy lays the samples out from their definition, clipped
// samples red; its markers read the time, the codes and volts of their
// samples and Δt, 1/Δt; its settings survive a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/time_view_dock.h"
#include "cycle_wait.h"
#include "display/time_view.h"
#include "files/waveform_file.h"
#include "numpy_oracle.h"
#include "pdf_reading.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

// Timebase code 13: 97.65625 Hz a bin, 200,000 samples a second.
constexpr std::uint8_t Code = 13;
constexpr double SampleRate = 2048 * 97.65625;

class WindowTimeViewTest : public WindowFixture {
 protected:
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:2000:140,noise=2", "--ch2", "square:500:60", "--timebase", "13"};
  }
  TimeViewDock& View() { return *spec->TimeView1; }

  // A file of a sine of `amplitude` codes at `hz`, loaded.
  void Load(double hz, double amplitude) {
    SampleBlock samples{};
    for (std::size_t n = 0; n < SampleCount; ++n) {
      samples[n] = static_cast<std::uint8_t>(std::clamp(
          std::lround(128 + amplitude * std::sin(2 * M_PI * hz * n / SampleRate)), 0L, 255L));
    }
    const QString path = config.filePath("sine.hmg");
    ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), Code, samples).ok());
    dialogs.fileAnswers = {path};
    spec->Load1->trigger();
  }
  void Start(int modeId) {
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[modeId]->click();
    spec->FFTButtonClick();
    ASSERT_TRUE(WaitUntilIdle(*spec));
  }

  // Every column of panel `panel` of the view's picture against numpy: the
  // trace's colour (red where clipped) exactly on the rows numpy gives, on
  // no other row.
  void ExpectPanel(int panel, const char* kind, std::uint32_t colour) {
    SCOPED_TRACE(kind);
    const QImage picture = View().Picture();
    const TimeViewInput in = View().Input();
    const TimeViewLayout layout(picture.size(), static_cast<int>(TimePanelsOf(in.Mode).size()));
    numpy::Arrays input;
    for (std::size_t n = 0; n < SampleCount; ++n) {
      input["codes1"].push_back(spec->Record.Samples1[n]);
      input["codes2"].push_back(spec->Record.Samples2[n]);
    }
    const numpy::Arrays want =
        numpy::Run(numpy::Script("time_view_window_numpy.py"), input,
                   {kind, std::to_string(layout.Columns()), std::to_string(layout.PanelRows())});
    ASSERT_EQ(want.at("top").size(), static_cast<std::size_t>(layout.Columns()));
    int wrong = 0;
    int clipped = 0;
    const int top = layout.PanelTop(panel);
    for (int x = 0; x < layout.Columns(); ++x) {
      const bool red = want.at("clipped")[x] != 0;
      clipped += red ? 1 : 0;
      const QRgb expected = red ? ClippedSampleColour : colour;
      for (int row = 0; row < layout.PanelRows(); ++row) {
        const bool drawn = picture.pixel(TimeViewLayout::Left + x, top + row) == expected;
        if (drawn != (row >= want.at("top")[x] && row <= want.at("bottom")[x])) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    clippedColumns_ += clipped;
  }

  int clippedColumns_ = 0;
};

TEST_F(WindowTimeViewTest, FollowsLoadAndStartSampleForSample) {
  QAction* toggle = View().Toggle1;
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(View().isVisible()) << "hidden at start";
  const int heightBefore = spec->height();
  const int plotWidth = spec->centralWidget()->width();
  toggle->trigger();
  ASSERT_TRUE(View().isVisible());
  EXPECT_GT(spec->height(), heightBefore) << "the window grows by the view";
  EXPECT_EQ(spec->centralWidget()->width(), plotWidth);
  EXPECT_FALSE(View().HasRecord());

  // A loaded file, clipped at both rails: channel 1, whatever the mode.
  Load(2000, 140);
  ASSERT_TRUE(View().HasRecord());
  EXPECT_EQ(View().Input().Mode, ChannelMode::Ch1);
  ExpectPanel(0, "ch1", TimeTraceColour);
  EXPECT_GT(clippedColumns_, 0);

  // "Start" in "CH1 u 2": two panels of the new record; then "CH1 - 2".
  Start(2);
  ASSERT_EQ(View().Input().Mode, ChannelMode::Both);
  ExpectPanel(0, "ch1", TimeTraceColour);
  ExpectPanel(1, "ch2", TimeChannel2Colour);
  Start(3);
  ASSERT_EQ(View().Input().Mode, ChannelMode::Difference);
  ExpectPanel(0, "diff", TimeTraceColour);

  // "Run": every measurement drawn is the view's record (fresh noise in each).
  std::vector<SampleBlock> seen;
  const auto connection = QObject::connect(spec.get(), &TSpec::CycleEnded, [&] {
    if (!spec->Measuring()) return;
    EXPECT_EQ(*View().Input().Ch1, spec->Record.Samples1);
    EXPECT_EQ(*View().Input().Ch2, spec->Record.Samples2);
    seen.push_back(*View().Input().Ch1);
  });
  spec->RunButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 3; }, 30000));
  spec->RunButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  QObject::disconnect(connection);
  EXPECT_NE(seen[0], seen[1]);
  ExpectPanel(0, "diff", TimeTraceColour);

  // Hidden again, the window is as before.
  toggle->trigger();
  EXPECT_FALSE(View().isVisible());
  EXPECT_EQ(spec->height(), heightBefore);
}

// A 2 kHz sine: one period is 100 samples, so markers five periods apart
// read Δt 2.5 ms and 1/Δt 400 Hz; each marker reads its sample's code, and
// with a unit in volts at 50 mV/div its volts as numpy finds them.
TEST_F(WindowTimeViewTest, MarkersReadTimeLevelsAndTheirDifference) {
  View().Toggle1->trigger();
  Load(2000, 100);
  numpy::Arrays input;
  for (std::size_t n = 0; n < SampleCount; ++n) input["codes1"].push_back(spec->Record.Samples1[n]);
  const TimeViewLayout layout(View().Picture().size(), 1);
  const std::string columns = std::to_string(layout.Columns());
  const std::string rows = std::to_string(layout.PanelRows());
  const double voltsPerCode = 0.05 / 25;
  const numpy::Arrays want = numpy::Run(numpy::Script("time_view_window_numpy.py"), input,
                                        {"ch1", columns, rows, "0.002"});
  // The rising zero crossings numpy finds: every 100 samples from 0.
  std::vector<int> rising;
  for (int n = 1; n < static_cast<int>(SampleCount); ++n) {
    if (want.at("volts")[n - 1] < 0 && want.at("volts")[n] >= 0) rising.push_back(n);
  }
  ASSERT_GE(rising.size(), 7u);
  const int a = rising[1];
  const int b = rising[6];
  View().PlaceMarker(0, a);
  View().PlaceMarker(1, b);
  const QString readout = View().ReadoutText();
  EXPECT_TRUE(readout.contains(QString::fromUtf8("\u0394t 2.5 ms, 1/\u0394t 400 Hz")))
      << readout.toStdString();
  for (const int n : {a, b}) {
    EXPECT_TRUE(readout.contains(QString("CH1 %1 codes").arg(spec->Record.Samples1[n])))
        << readout.toStdString();
  }

  // Levels in volts: the unit dBV with channel 1 at 50 mV/div.
  dialogs.verticalAnswer = [](VerticalChoice& c) {
    c.Channels[0].Step = *VoltsPerDivStep(0.05);
    return true;
  };
  spec->Analysis1->Vertical1->trigger();
  spec->Analysis1->Units[static_cast<std::size_t>(LevelUnit::Dbv)]->trigger();
  ASSERT_TRUE(View().Input().Volts);
  EXPECT_DOUBLE_EQ((*View().Input().Volts)[0].VoltsPerCode(), voltsPerCode);
  const QRegularExpression level(
      R"(([AB]): ([0-9.]+) ms, CH1 (\d+) codes \((-?[0-9.]+) (m?V) uncal\.\))");
  auto match = level.globalMatch(View().ReadoutText());
  int markers = 0;
  while (match.hasNext()) {
    const auto m = match.next();
    const int n = m.captured(1) == "A" ? a : b;
    SCOPED_TRACE(n);
    EXPECT_NEAR(m.captured(2).toDouble() / 1000, n / SampleRate, 0.0005 * n / SampleRate);
    const double volts = m.captured(4).toDouble() / (m.captured(5) == "mV" ? 1000 : 1);
    EXPECT_NEAR(volts, want.at("volts")[n], 0.005 * std::abs(want.at("volts")[n]) + 1e-12);
    ++markers;
  }
  EXPECT_EQ(markers, 2) << View().ReadoutText().toStdString();

  // The level axis in volts: each label's tick on the row numpy finds for
  // its volts, at least three of them.
  const QImage picture = View().Picture();
  const TimeViewLayout drawn(picture.size(), 1);
  const std::vector<TimeLevelTick> ticks =
      TimeLevelTicks(View().Input(), TimePanelKind::Ch1, drawn.PanelRows());
  ASSERT_GE(ticks.size(), 3u);
  numpy::Arrays tickInput = input;
  for (const TimeLevelTick& tick : ticks) {
    const bool milli = tick.Text.endsWith(" mV");
    tickInput["tick_volts"].push_back(tick.Text.section(' ', 0, 0).toDouble() / (milli ? 1000 : 1));
  }
  const std::vector<double> tickRows =
      numpy::Run(numpy::Script("time_view_window_numpy.py"), tickInput,
                 {"ch1", std::to_string(drawn.Columns()), std::to_string(drawn.PanelRows()),
                  "0.002"})
          .at("tick_rows");
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    SCOPED_TRACE(ticks[k].Text.toStdString());
    EXPECT_EQ(picture.pixel(TimeViewLayout::Left - 3,
                            drawn.PanelTop(0) + static_cast<int>(tickRows[k])),
              qRgb(0, 0, 0));
  }

  // A click places A at the sample under the pointer, a right click B.
  for (const auto& [button, marker] : {std::pair{Qt::LeftButton, 0}, std::pair{Qt::RightButton, 1}}) {
    const int x = TimeViewLayout::Left + 300 + 100 * marker;
    QTest::mouseClick(View().Canvas(), button, {}, QPoint(x, 40));
    EXPECT_EQ(View().Input().Markers[static_cast<std::size_t>(marker)], layout.SampleAt(x));
  }
}

// Shown, its height and the window function over it are kept for the next
// start; the window function is drawn only on request.
TEST_F(WindowTimeViewTest, SettingsSurviveARestart) {
  Load(1000, 60);
  View().Toggle1->trigger();
  const auto windowPixels = [this] {
    const QImage picture = View().Picture();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) == TimeWindowColour;
    }
    return count;
  };
  EXPECT_EQ(windowPixels(), 0);
  View().WindowOverlay1->trigger();
  EXPECT_GT(windowPixels(), TimeViewLayout(View().Picture().size(), 1).Columns() / 2);
  // Lower than at first show (260), and kept.
  spec->resizeDocks({&View()}, {215}, Qt::Vertical);
  QTest::qWait(10);
  const int height = View().height();
  ASSERT_LT(height, 230);
  spec.reset();
  Recreate();
  EXPECT_TRUE(View().Toggle1->isChecked());
  EXPECT_TRUE(View().isVisible());
  EXPECT_TRUE(View().WindowOverlay1->isChecked());
  EXPECT_NEAR(View().height(), height, 8);
  // "Reset view": hidden, and the window as at first start.
  spec->ResetView1->trigger();
  EXPECT_FALSE(View().isVisible());
  EXPECT_FALSE(View().WindowOverlay1->isChecked());
}

// The report takes the time view on a page of its own while it is shown,
// its texts at 9 points or more, and leaves it out while it is hidden.
TEST_F(WindowTimeViewTest, ReportHoldsTheTimeViewWhenShown) {
  Load(2000, 100);
  QTemporaryDir dir;
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    if (shown) View().Toggle1->trigger();
    const QString pdf = dir.filePath(shown ? "shown.pdf" : "hidden.pdf");
    dialogs.fileAnswers = {pdf};
    spec->ExportReport1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    const int pages = testing::PdfPages(pdf);
    ASSERT_GE(pages, 1) << "pdfinfo (poppler-utils) is needed";
    const QString last = testing::PdfText(pdf, pages);
    EXPECT_EQ(last.contains("Time view"), shown) << last.toStdString();
    if (shown) {
      EXPECT_EQ(pages, testing::PdfPages(dir.filePath("hidden.pdf")) + 1);
      for (const double points : testing::PdfFontSizes(pdf)) EXPECT_GE(points, 8.95);
    }
  }
}

}  // namespace
}  // namespace kalvaro
