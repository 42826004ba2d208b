// kalvaro-export --waterfall: a line a file, the last at the top, whose
// brightest column lies at the strongest bin of that file's spectrum as numpy
// finds it from the samples.
#include <QImage>

#include "display/time_view.h"
#include "display/waterfall.h"
#include "export_fixture.h"
#include "numpy_oracle.h"

namespace kalvaro::testing {
namespace {

class ExportWaterfall : public ExportTest {};

TEST_F(ExportWaterfall, BrightestColumnFollowsAToneThatSteps) {
  // 1 ms/div: 97.65625 Hz a bin; the tone steps by 37 bins a record, off-bin
  // by a quarter, with noise.
  constexpr int Records = 6;
  std::vector<std::string> args = {"--waterfall", "w.png"};
  numpy::Arrays input;
  for (int i = 0; i < Records; ++i) {
    const double bin = 12.25 + 37 * i;
    const std::string name = "r" + std::to_string(i) + ".hmg";
    const std::string signal = "sine:" + std::to_string(bin * 97.65625) + ":90,noise=1";
    WriteWaveform(name, signal.c_str(), 13, 1 + i);
    args.push_back(name);
    const Bytes bytes = ReadBytes(At(name));
    for (std::size_t k = 1; k < bytes.size(); ++k) input["samples"].push_back(bytes[k]);
  }
  const RunResult r = Run(args);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const QImage picture(QString::fromStdString(At("w.png").string()));
  ASSERT_FALSE(picture.isNull());
  const std::vector<double> peaks =
      numpy::Run(numpy::Script("waterfall_numpy.py"), input).at("peak");
  ASSERT_EQ(peaks.size(), static_cast<std::size_t>(Records));

  using L = WaterfallPngLayout;
  const int rows = WaterfallRowsPerLine(Records);
  for (int i = 0; i < Records; ++i) {
    SCOPED_TRACE(i);
    // The last file at the top.
    const int y = L::Top + (Records - 1 - i) * rows + rows / 2;
    int brightest = -1;
    int best = -1;
    for (int x = 0; x < L::Columns; ++x) {
      const QRgb c = picture.pixel(L::Left + x, y);
      const int lightness = qRed(c) + qGreen(c) + qBlue(c);
      if (lightness > best) {
        best = lightness;
        brightest = x;
      }
    }
    // 512 columns over bins 0..255: two columns a bin.
    EXPECT_EQ(brightest / 2, static_cast<int>(peaks[i]));
  }
  // An existing picture is kept without --force.
  const Bytes before = ReadBytes(At("w.png"));
  const RunResult again = Run({"--waterfall", "w.png", "r0.hmg"});
  EXPECT_NE(again.Err.find("exists; not replaced"), std::string::npos) << again.Err;
  EXPECT_EQ(ReadBytes(At("w.png")), before);
}

// kalvaro-export --time: each column spans exactly the codes numpy finds for
// it from the file's samples, clipped samples in red, a panel a file.
TEST_F(ExportWaterfall, TimePictureHoldsTheSamplesAndMarksClipping) {
  WriteWaveform("clipped.hmg", "sine:1200:140,noise=2", 13, 3);
  WriteWaveform("quiet.hmg", "sine:300:40,noise=1", 12, 4);
  const RunResult r = Run({"--time", "t.png", "clipped.hmg", "quiet.hmg"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const QImage picture(QString::fromStdString(At("t.png").string()));
  ASSERT_FALSE(picture.isNull());
  using L = TimePngLayout;
  EXPECT_EQ(picture.height(), L::Top + 2 * L::PanelHeight);
  int clippedColumns = 0;
  for (const int panel : {0, 1}) {
    SCOPED_TRACE(panel);
    const Bytes bytes = ReadBytes(At(panel == 0 ? "clipped.hmg" : "quiet.hmg"));
    numpy::Arrays input;
    for (std::size_t k = 1; k < bytes.size(); ++k) input["codes"].push_back(bytes[k]);
    const numpy::Arrays spans = numpy::Run(numpy::Script("time_view_numpy.py"), input);
    const int top = L::Top + panel * L::PanelHeight;
    int wrong = 0;
    for (int x = 0; x < L::Columns; ++x) {
      const int low = static_cast<int>(spans.at("low")[x]);
      const int high = static_cast<int>(spans.at("high")[x]);
      const bool clipped = low == 0 || high == 255;
      clippedColumns += clipped ? 1 : 0;
      const QRgb expected = clipped ? ClippedSampleColour : TimeTraceColour;
      for (int code = 0; code <= 255; ++code) {
        const bool drawn = picture.pixel(L::Left + x, top + 255 - code) == expected;
        if (drawn != (code >= low && code <= high)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_GT(clippedColumns, 0);
}

}  // namespace
}  // namespace kalvaro::testing
