// The window's waterfall: a line for every record that reaches the plot, its
// brightest column under the tone, and going back in it: a past record in
// the plot and panel with its own figures while the live records go on, and
// the ways back (Live, Escape, Start).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>

#include "app/analysis_menu.h"
#include "app/plot_view.h"
#include "app/time_view_dock.h"
#include "app/waterfall_dock.h"
#include "display/frequency_label.h"
#include "cycle_wait.h"
#include "dsp/measurement_csv.h"
#include "files/waveform_file.h"
#include "numpy_oracle.h"
#include "pdf_reading.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

int Lightness(QRgb c) {
  return qRed(c) + qGreen(c) + qBlue(c);
}

template <typename Pixel>
int BrightestOf(int columns, Pixel pixel) {
  int best = 0;
  for (int c = 1; c < columns; ++c) {
    if (Lightness(pixel(c)) > Lightness(pixel(best))) best = c;
  }
  return best;
}

class WindowWaterfallTest : public WindowFixture {
 protected:
  // Channel 1's tone steps from 1 kHz to 3 kHz at the third exchange.
  std::vector<std::string> SimArgs() const override {
    return {"--ch1", "sine:1000:60,noise=1", "--ch1-then", "3:sine:3000:40,noise=1"};
  }

  void ShowWaterfall() {
    spec->Waterfall1->trigger();
    ASSERT_TRUE(spec->WaterfallDock1->isVisible());
  }
  void Start() {
    spec->FFTButton->click();
    ASSERT_TRUE(WaitUntilIdle(*spec));
  }
  void Mode(ChannelMode mode) {
    spec->ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(mode)]->click();
  }
  // Loads a waveform file of these samples at timebase code 13.
  void Load(const SampleBlock& samples, const QString& name) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(SaveWaveformFile(QFile::encodeName(path).toStdString(), 13, samples).ok());
    dialogs.fileAnswers = {path};
    spec->Load1->trigger();
  }
  // The measurement row of a channel's figures, every figure in it.
  static std::string Row(AnalysedChannel channel, const Measurements& m) {
    return MeasureCsvRow("", ChannelName(channel), 13, m);
  }

  QTemporaryDir dir;
};

// Loads of a tone that steps by 37 bins: each line's brightest column lies
// on numpy's strongest bin of that record, newest at the top, and the dock
// draws the line under the plot's own column of that bin.
TEST_F(WindowWaterfallTest, BrightestColumnFollowsAToneThatSteps) {
  ShowWaterfall();
  constexpr int Records = 6;
  numpy::Arrays input;
  unsigned seed = 5;
  for (int i = 0; i < Records; ++i) {
    SampleBlock samples{};
    const double bin = 12.25 + 37 * i;
    for (std::size_t n = 0; n < SampleCount; ++n) {
      seed = seed * 1103515245u + 12345u;
      const double noise = ((seed >> 16) & 0xff) / 255.0 - 0.5;
      samples[n] = static_cast<std::uint8_t>(
          std::lround(127.5 + 90 * std::sin(2 * M_PI * bin * static_cast<double>(n) / 2048) + noise));
      input["samples"].push_back(samples[n]);
    }
    Load(samples, QString("tone%1.hmg").arg(i));
  }
  const std::vector<double> peaks =
      numpy::Run(numpy::Script("waterfall_numpy.py"), input).at("peak");
  ASSERT_EQ(peaks.size(), static_cast<std::size_t>(Records));
  ASSERT_EQ(spec->Memory.Count(), Records);
  const Waterfall& lines = spec->Memory.Lines();
  ASSERT_EQ(lines.Columns(), spec->Plot1.Span.Width);
  const double binHz = BinWidthForCode(13);
  const ViewSpan& span = spec->Plot1.Span;
  for (int age = 0; age < Records; ++age) {
    SCOPED_TRACE(age);
    const double peak = peaks[static_cast<std::size_t>(Records - 1 - age)];
    const int column = BrightestOf(lines.Columns(), [&](int c) { return lines.Line(age)[c]; });
    // The column's frequency is the plot's: within half a bin of the peak.
    EXPECT_LE(std::abs(span.HzAt(column) / binHz - peak), 0.5);
  }
  // On the screen: the newest line's brightest pixel under the plot's column.
  QWidget* canvas = spec->WaterfallDock1->findChild<QWidget*>("WaterfallLines");
  ASSERT_NE(canvas, nullptr);
  const QImage shown = canvas->grab().toImage();
  const int left = spec->Image1->mapTo(spec.get(), QPoint(0, 0)).x() -
                   canvas->mapTo(spec.get(), QPoint(0, 0)).x();
  const int x = BrightestOf(lines.Columns(), [&](int c) { return shown.pixel(left + c, 0); });
  EXPECT_LE(std::abs(span.HzAt(x) / binHz - peaks.back()), 0.5);
  // Each line is labelled with its record's time.
  EXPECT_EQ(lines.Label(0), spec->Memory.At(0).Time);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                  .match(lines.Label(0))
                  .hasMatch())
      << lines.Label(0).toStdString();
}

// With the time view shown as well (before or after the waterfall), the
// waterfall stays right under the plot and the time view goes below it: a
// tone's line is brightest under the plot's column of the tone (the docks
// stood side by side before, the lines shifted off their columns).
TEST_F(WindowWaterfallTest, WithTheTimeViewTooTheLinesStayUnderThePlot) {
  for (const bool timeViewFirst : {true, false}) {
    SCOPED_TRACE(timeViewFirst);
    if (timeViewFirst) spec->TimeView1->Toggle1->trigger();
    ShowWaterfall();
    if (!timeViewFirst) spec->TimeView1->Toggle1->trigger();
    ASSERT_TRUE(spec->TimeView1->isVisible());
    constexpr double Bin = 77;
    SampleBlock samples{};
    for (std::size_t n = 0; n < SampleCount; ++n) {
      samples[n] = static_cast<std::uint8_t>(
          std::lround(127.5 + 90 * std::sin(2 * M_PI * Bin * static_cast<double>(n) / 2048)));
    }
    Load(samples, "tone.hmg");
    QApplication::processEvents();
    const QRect waterfall = spec->WaterfallDock1->geometry();
    const QRect timeView = spec->TimeView1->geometry();
    EXPECT_LE(waterfall.bottom(), timeView.top());
    QWidget* canvas = spec->WaterfallDock1->findChild<QWidget*>("WaterfallLines");
    ASSERT_NE(canvas, nullptr);
    const QImage shown = canvas->grab().toImage();
    const int left = spec->Image1->mapTo(spec.get(), QPoint(0, 0)).x() -
                     canvas->mapTo(spec.get(), QPoint(0, 0)).x();
    ASSERT_GE(left, 0);
    const int columns = std::min(spec->Plot1.Span.Width, shown.width() - left);
    const int x = BrightestOf(columns, [&](int c) { return shown.pixel(left + c, 0); });
    EXPECT_LE(std::abs(spec->Plot1.Span.HzAt(x) / BinWidthForCode(13) - Bin), 0.5);
    spec->TimeView1->Toggle1->trigger();
    spec->Waterfall1->trigger();
  }
}

// "Start" against the simulator, whose tone steps from 1 kHz to 3 kHz at the
// third exchange: the brightest column of each line follows it.
TEST_F(WindowWaterfallTest, TheSimulatorsSteppingToneMovesTheBrightestColumn) {
  ShowWaterfall();
  for (int i = 0; i < 4; ++i) Start();
  ASSERT_EQ(spec->Memory.Count(), 4);
  numpy::Arrays input;
  for (int age = 3; age >= 0; --age) {
    const SampleBlock& samples = spec->Memory.At(age).Record.Samples1;
    input["samples"].insert(input["samples"].end(), samples.begin(),
                            samples.begin() + SampleCount);
  }
  const std::vector<double> peaks =
      numpy::Run(numpy::Script("waterfall_numpy.py"), input).at("peak");
  ASSERT_EQ(peaks.size(), 4u);
  const Waterfall& lines = spec->Memory.Lines();
  std::vector<double> hz;
  for (int age = 0; age < 4; ++age) {
    SCOPED_TRACE(age);
    const double binHz = spec->Memory.At(age).Record.BinWidth();
    const int column = BrightestOf(lines.Columns(), [&](int c) { return lines.Line(age)[c]; });
    EXPECT_LE(std::abs(spec->Plot1.Span.HzAt(column) / binHz -
                       peaks[static_cast<std::size_t>(3 - age)]),
              0.5);
    hz.push_back(spec->Plot1.Span.HzAt(column));
  }
  EXPECT_NEAR(hz[0], 3000, 100);
  EXPECT_NEAR(hz[1], 3000, 100);
  EXPECT_NEAR(hz[2], 1000, 100);
  EXPECT_NEAR(hz[3], 1000, 100);
}

// Only a record that reaches the plot adds a line: failures, redraws,
// recalls and a frozen waterfall add none.
TEST_F(WindowWaterfallTest, FailuresRedrawsAndRecallsAddNoLine) {
  int shown = 0;
  QObject::connect(spec.get(), &TSpec::RecordShown, [&](const SampleRecord&) { ++shown; });
  Start();
  EXPECT_EQ(spec->Memory.Count(), 0) << "hidden, it keeps nothing";
  ShowWaterfall();
  Start();
  Start();
  ASSERT_EQ(spec->Memory.Count(), 2);
  EXPECT_EQ(shown, 3) << "every record that reaches the plot is shown";
  dialogs.fileAnswers = {dir.filePath("missing.hmg")};
  spec->Load1->trigger();
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Windows[3]->trigger();
  spec->Analysis1->Measurements1->trigger();
  spec->RecallLine(1);
  spec->ShowLive();
  EXPECT_EQ(spec->Memory.Count(), 2);
  EXPECT_EQ(shown, 5) << "the past record, then the live one again";
  // The colours' range follows the level axis: 0 to -120 dBFS at 20 dB/div.
  spec->Analysis1->CoarseScale1->trigger();
  EXPECT_EQ(spec->Memory.Range().TopDb, 0);
  EXPECT_EQ(spec->Memory.Range().BottomDb, -120);
  spec->WaterfallDock1->Freeze1->click();
  const QImage before = spec->PlotImage();
  Start();
  EXPECT_NE(spec->PlotImage(), before) << "the spectrum runs on";
  EXPECT_EQ(spec->Memory.Count(), 2);
  spec->WaterfallDock1->Freeze1->click();
  sim->stop();
  dialogs.boxes.clear();
  Start();
  EXPECT_FALSE(dialogs.boxes.empty()) << "the failure has its message";
  EXPECT_EQ(spec->Memory.Count(), 2);
}

// A click on a line brings back that record alone: channel 2's and the
// difference's figures are those the live pipeline gave that very record
// (not its average); during Run the plot stays on it while lines are added;
// Escape returns (and cancels only when no past record is shown), as do
// "Live" and Start.
TEST_F(WindowWaterfallTest, APastRecordShowsItsOwnFiguresUntilLiveReturns) {
  ShowWaterfall();
  Mode(ChannelMode::Difference);
  spec->Analysis1->Averages[2]->trigger();  // Linear 16
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Measurements1->trigger();
  std::vector<std::array<std::string, 2>> own;
  std::vector<SampleRecord> records;
  for (int i = 0; i < 4; ++i) {
    Start();
    const auto& p = spec->Pipeline;
    own.push_back({Row(AnalysedChannel::Ch2, p.Channel(AnalysedChannel::Ch2).RecordFigures()),
                   Row(AnalysedChannel::Difference,
                       p.Channel(AnalysedChannel::Difference).RecordFigures())});
    records.push_back(spec->Record);
  }
  ASSERT_EQ(spec->Memory.Count(), 4);
  const std::string averaged =
      Row(AnalysedChannel::Difference, spec->Pipeline.Channel(AnalysedChannel::Difference).Figures());
  const int width = spec->width();
  std::vector<SampleRecord> shown;
  QObject::connect(spec.get(), &TSpec::RecordShown,
                   [&](const SampleRecord& r) { shown.push_back(r); });
  for (int age = 0; age < 4; ++age) {
    SCOPED_TRACE(age);
    spec->RecallLine(age);
    ASSERT_TRUE(spec->PastRecordShown());
    const AnalysisPipeline& past = spec->Memory.RecalledAnalysis();
    const auto& want = own[static_cast<std::size_t>(3 - age)];
    EXPECT_EQ(Row(AnalysedChannel::Ch2, past.Channel(AnalysedChannel::Ch2).Figures()), want[0]);
    EXPECT_EQ(Row(AnalysedChannel::Difference, past.Channel(AnalysedChannel::Difference).Figures()),
              want[1]);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(age + 1));
    EXPECT_EQ(shown.back().Samples1, records[static_cast<std::size_t>(3 - age)].Samples1);
    EXPECT_EQ(shown.back().Samples2, records[static_cast<std::size_t>(3 - age)].Samples2);
  }
  QApplication::processEvents();
  EXPECT_EQ(spec->width(), width);
  EXPECT_LE(spec->minimumSizeHint().width(), width)
      << "the long texts of a past record widen nothing";
  // The newest record alone differs from the average shown live.
  EXPECT_NE(own[3][1], averaged);
  // Marked as a past record with its time, in the panel, the note and the dock.
  const QString time = spec->Memory.Recalled()->Time;
  EXPECT_TRUE(spec->MeasurementsText().startsWith("Past record 1 of " + time))
      << spec->MeasurementsText().toStdString();
  EXPECT_TRUE(spec->StatusSectionText(StatusSection::Note).contains(time));
  EXPECT_EQ(spec->AverageText(), "") << "that record alone: no average";
  EXPECT_TRUE(spec->WaterfallDock1->Live1->isEnabled());
  const QLabel* over = spec->Image1->findChild<QLabel*>("PastRecordLabel");
  ASSERT_NE(over, nullptr);
  EXPECT_TRUE(over->isVisible());
  EXPECT_TRUE(over->text().contains(time));

  // Run: the lines go on, the plot stays on the past record.
  const QImage past = spec->PlotImage();
  spec->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(spec.get()));
  spec->RunButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spec->Memory.Count() >= 7; }, 30000));
  EXPECT_EQ(spec->PlotImage(), past);
  EXPECT_TRUE(spec->PastRecordShown());
  // Escape returns to the live records and the run goes on; then it cancels.
  QTest::keyClick(spec.get(), Qt::Key_Escape);
  EXPECT_FALSE(spec->PastRecordShown());
  EXPECT_FALSE(over->isVisible());
  EXPECT_TRUE(spec->Measuring());
  EXPECT_EQ(spec->StatusSectionText(StatusSection::Note), "");
  QTest::keyClick(spec.get(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_NE(spec->MeasurementsText().left(11), "Past record");

  // "Live" returns to the live picture; so does Start.
  const QImage live = spec->PlotImage();
  spec->RecallLine(3);
  EXPECT_NE(spec->PlotImage(), live);
  spec->WaterfallDock1->Live1->click();
  EXPECT_FALSE(spec->PastRecordShown());
  EXPECT_EQ(spec->PlotImage(), live);
  EXPECT_FALSE(spec->WaterfallDock1->Live1->isEnabled());
  spec->RecallLine(3);
  Start();
  EXPECT_FALSE(spec->PastRecordShown());

  // With the waterfall's focus, Down steps back from live, Up forward again.
  QWidget* canvas = spec->WaterfallDock1->findChild<QWidget*>("WaterfallLines");
  canvas->setFocus();
  QTest::keyClick(canvas, Qt::Key_Down);
  EXPECT_EQ(spec->Memory.RecalledAge(), 0);
  QTest::keyClick(canvas, Qt::Key_Down);
  QTest::keyClick(canvas, Qt::Key_Down);
  EXPECT_EQ(spec->Memory.RecalledAge(), 2);
  QTest::keyClick(canvas, Qt::Key_Up);
  EXPECT_EQ(spec->Memory.RecalledAge(), 1);
  EXPECT_EQ(spec->Memory.Recalled()->Number, spec->Memory.At(1).Number);
}

// "Save" while a past record is shown saves that record's channel 1, and
// another window analyses that record again.
TEST_F(WindowWaterfallTest, SaveAndAnotherWindowActOnThePastRecord) {
  ShowWaterfall();
  Start();
  Start();
  Start();  // the tone has stepped
  spec->RecallLine(2);
  const QString path = dir.filePath("past.hmg");
  dialogs.fileAnswers = {path};
  spec->Save1->trigger();
  SampleRecord saved;
  ASSERT_TRUE(LoadWaveformFile(QFile::encodeName(path).toStdString(), saved).ok());
  EXPECT_EQ(saved.Samples1, spec->Memory.At(2).Record.Samples1);
  EXPECT_NE(saved.Samples1, spec->Newest1.Samples1);
  // Another window analyses the past record again under it, still alone.
  spec->Analysis1->DbView1->trigger();
  spec->Analysis1->Windows[3]->trigger();  // Blackman-Harris
  ASSERT_TRUE(spec->PastRecordShown());
  const ChannelAnalysis& past = spec->Memory.RecalledAnalysis().Channel(AnalysedChannel::Ch1);
  EXPECT_EQ(past.Shown().Window, WindowKind::BlackmanHarris);
  EXPECT_EQ(past.Records(), 1);
}

// Shown or not, its height and a range set by hand are kept in view.ini;
// "Reset view" hides it again.
TEST_F(WindowWaterfallTest, TheViewFileKeepsItsSettings) {
  const QSize plain = spec->size();
  const QSize client = spec->centralWidget()->size();
  ShowWaterfall();
  WaterfallDock& dock = *spec->WaterfallDock1;
  dock.HandRange1->click();
  dock.RangeTop1->setValue(-10);
  dock.RangeBottom1->setValue(-70);
  const int height = dock.height();
  const QSize grown = spec->size();
  EXPECT_GT(grown.height(), plain.height() + height - 10);
  EXPECT_EQ(grown.width(), plain.width()) << "only taller";
  EXPECT_EQ(spec->centralWidget()->size(), client) << "the plot keeps its size";
  Recreate();
  ASSERT_TRUE(spec->Waterfall1->isChecked());
  EXPECT_FALSE(spec->WaterfallDock1->isHidden());
  EXPECT_EQ(spec->WaterfallDock1->height(), height);
  EXPECT_EQ(spec->size(), grown);
  EXPECT_TRUE(spec->WaterfallDock1->HandRange1->isChecked());
  EXPECT_EQ(spec->WaterfallDock1->HandRange().TopDb, -10);
  EXPECT_EQ(spec->WaterfallDock1->HandRange().BottomDb, -70);
  Start();
  EXPECT_EQ(spec->Memory.Range().TopDb, -10) << "the lines take the range set by hand";
  spec->ResetView1->trigger();
  EXPECT_TRUE(spec->WaterfallDock1->isHidden());
  EXPECT_FALSE(spec->WaterfallDock1->HandRange1->isChecked());
  EXPECT_EQ(spec->Memory.Count(), 0);
  Recreate();
  EXPECT_FALSE(spec->Waterfall1->isChecked());
  EXPECT_EQ(spec->size(), plain);
}

// The shared cursor: the plot's left marker is drawn across the waterfall,
// and a right click in the waterfall puts it on that column's frequency;
// the report carries the waterfall on a page of its own while it is shown.
TEST_F(WindowWaterfallTest, SharedCursorAndTheReportsPage) {
  ShowWaterfall();
  Start();
  Start();
  QWidget* canvas = spec->WaterfallDock1->findChild<QWidget*>("WaterfallLines");
  const int left = spec->WaterfallDock1->LinesRect().x();
  QTest::mouseClick(canvas, Qt::RightButton, {}, QPoint(left + 100, 5));
  ASSERT_TRUE(spec->View.Markers[0].has_value());
  EXPECT_DOUBLE_EQ(*spec->View.Markers[0] * spec->Plot1.BinWidth, spec->Plot1.Span.HzAt(100));
  EXPECT_EQ(spec->Memory.Count(), 2) << "no line added, none recalled";
  EXPECT_FALSE(spec->PastRecordShown());
  // Drawn in the waterfall at that column, in the plot at its own.
  const QImage shown = canvas->grab().toImage();
  const auto whiteIn = [&](int x) {
    int white = 0;
    for (int y = 0; y < shown.height(); ++y) white += shown.pixel(x, y) == qRgb(255, 255, 255);
    return white;
  };
  EXPECT_GT(whiteIn(left + 100), shown.height() / 3);
  EXPECT_EQ(whiteIn(left + 90), 0);
  // The pointer's frequency and line, read beside the controls.
  QTest::mouseMove(canvas, QPoint(left + 100, 4));
  EXPECT_EQ(spec->WaterfallDock1->Pointer1->text(),
            QString("%1, %2")
                .arg(FrequencyLabel(spec->Plot1.Span.HzAt(100), 4).ToQString(),
                     spec->Memory.At(1).Time));

  const QString pdf = dir.filePath("report.pdf");
  dialogs.fileAnswers = {pdf};
  spec->ExportReport1->trigger();
  ASSERT_TRUE(dialogs.boxes.empty());
  ASSERT_EQ(testing::PdfPages(pdf), 2);
  EXPECT_TRUE(testing::PdfText(pdf, 2).contains("Kalvaro spectrum report: waterfall"))
      << testing::PdfText(pdf, 2).toStdString();
  spec->Waterfall1->trigger();
  const QString plain = dir.filePath("plain.pdf");
  dialogs.fileAnswers = {plain};
  spec->ExportReport1->trigger();
  EXPECT_EQ(testing::PdfPages(plain), 1);
}

}  // namespace
}  // namespace kalvaro
