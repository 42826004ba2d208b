// kalvaro-export --db --span: the rows and the picture of a chosen span, on a
// tone above the plot's own span, against numpy's analysis of the same
// samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "display/grid.h"
#include "display/view_span.h"
#include "dsp/sound_csv_reader.h"
#include "export_fixture.h"
#include "numpy_oracle.h"
#include "pdf_reading.h"

namespace kalvaro::testing {
namespace {

// At timebase code 13 a bin is 97.65625 Hz wide, so 320 * 97.65625 = 31250. The waveform strings
// below repeat this frequency as text and must change together with it.
constexpr double ToneHz = 31250;  // bin 320 at 1 ms/div: above bins 0..255

using ExportSpan = ExportTest;

// One recording is exported twice, and each CSV row is held against the same numpy result, so a
// span may only select bins and never alter their values.
TEST_F(ExportSpan, RowsAndPictureOfTheSpanMatchNumpy) {
  WriteWaveform("tone.hmg", "sine:31250:100", 13);
  const Bytes file = ReadBytes(At("tone.hmg"));
  // The first byte of the file is not a sample, so the analysis starts at the second.
  const std::vector<double> samples(file.begin() + 1, file.end());
  const numpy::Arrays n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"),
                                     {{"rec", samples}}, {"spectrum", "hann"});
  const std::vector<double>& m = n.at("rec.hann");
  const double bw = BinWidthForCode(13);

  // Both ends are inclusive bin numbers, hence the + 1 in the row count below.
  struct Case {
    std::string span;
    int first, last;
  };
  // A span given in Hz keeps the bins that lie inside it: 20000 / 97.65625 = 204.8 rounds up to
  // 205, and 40000 / 97.65625 = 409.6 rounds down to 409.
  const Case cases[] = {{"full", 0, 1024}, {"20000:40000", 205, 409}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    // Both cases write tone.csv and tone.png, so the second needs --force to replace the files of
    // the first.
    const RunResult r = Run({"--db", "--csv", "--png", "--force", "--span", c.span, "tone.hmg"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string csv = ReadText(At("tone.csv"));
    const SoundCsvReading table = ReadSoundCsv(csv);
    ASSERT_TRUE(table.Ok) << table.Error;
    EXPECT_EQ(table.Table.FirstBin, c.first);
    // This must stop the test on a mismatch, because the loops below index the magnitudes by these
    // bounds.
    ASSERT_EQ(table.Table.Rows(), c.last - c.first + 1);
    EXPECT_EQ(table.Table.BinWidth, bw);
    const std::vector<double>& got = table.Table.Channels.at(0).Magnitude;
    for (int k = c.first; k <= c.last; ++k) {
      // Row 0 of the table is bin c.first, so bin 320 of the second case sits at index 115. The
      // absolute part of the tolerance serves bins whose magnitude is close to zero.
      ASSERT_NEAR(got[k - c.first], m[k], 1e-9 + 1e-9 * m[k]) << "bin " << k;
    }
    // The tone: its own level, at its bin.
    int peak = c.first;
    for (int k = c.first; k <= c.last; ++k) {
      if (got[k - c.first] > got[peak - c.first]) peak = k;
    }
    EXPECT_EQ(peak, 320);
    // Full scale is an amplitude of 127.5 codes, which puts a sine of 100 codes at about -2.1 dB.
    EXPECT_NEAR(20 * std::log10(got[peak - c.first]), 20 * std::log10(100 / 127.5), 0.1);

    // The picture of the span shows the tone's peak on its column and row.
    const QImage png = ReadPng(At("tone.png"));
    ASSERT_EQ(png.size(), QSize(PlotWidth, PlotHeight));
    // The picture takes the unrounded limits, 204.8 and 409.6 here, and not the whole bins of the
    // table; rounding them could move the tone to another column.
    const ViewSpan span = ViewSpan::OfBins(c.span == "full" ? 0 : 20000 / bw,
                                           c.span == "full" ? NyquistBin : 40000 / bw, bw,
                                           PlotWidth, PlotHeight);
    const int x = span.ColumnOf(ToneHz);
    const int y = span.RowOf(20 * std::log10(m[320]));
    // The mask drops the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(png.pixel(x, y) & 0xFFFFFF, 0x008000u) << x << "," << y;
  }
}

// Without --span nothing changes; --span asks for --db and a span it can use.
TEST_F(ExportSpan, WithoutSpanTheOutputsStayAndBadSpansAreRefused) {
  WriteWaveform("tone.hmg", "sine:31250:100", 13);
  ASSERT_EQ(Run({"--db", "--csv", "--png", "tone.hmg"}).ExitCode, 0);
  const std::string csv = ReadText(At("tone.csv"));
  const Bytes png = ReadBytes(At("tone.png"));
  const SoundCsvReading table = ReadSoundCsv(csv);
  ASSERT_TRUE(table.Ok) << table.Error;
  EXPECT_EQ(table.Table.FirstBin, 0);
  EXPECT_EQ(table.Table.Rows(), 256);
  // The tone at bin 320 lies outside rows 0 to 255, so the table has to mention it in words.
  EXPECT_NE(csv.find("strong content above the displayed band"), std::string::npos);
  EXPECT_EQ(csv.find("# rows:"), std::string::npos);

  // 25000 Hz is exactly 256 bins, right next to the default's last row, so even a span this close
  // to the default must give a different table.
  ASSERT_EQ(Run({"--db", "--csv", "--png", "--force", "--span", "0:25000", "tone.hmg"}).ExitCode,
            0);
  EXPECT_NE(ReadText(At("tone.csv")), csv) << "a span names its rows";
  // Running the plain command again must restore the first bytes, which shows that a span does not
  // carry over into later runs.
  ASSERT_EQ(Run({"--db", "--csv", "--png", "--force", "tone.hmg"}).ExitCode, 0);
  EXPECT_EQ(ReadText(At("tone.csv")), csv);
  EXPECT_EQ(ReadBytes(At("tone.png")), png);

  // In the last list --span takes the file name as its value. The first list has a good span but
  // lacks --db.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--csv", "--span", "full", "tone.hmg"},
           {"--db", "--csv", "--span", "5:3", "tone.hmg"},
           {"--db", "--csv", "--span", "x:3", "tone.hmg"},
           {"--db", "--csv", "--span", "-1:3", "tone.hmg"},
           {"--db", "--csv", "--span", "1:nan", "tone.hmg"},
           {"--db", "--csv", "--span", "tone.hmg"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args[args.size() - 2];
    // The message must name the option, so that a run refused for some other reason does not pass.
    EXPECT_NE(r.Err.find("--span"), std::string::npos) << r.Err;
  }
}

}  // namespace
}  // namespace kalvaro::testing

namespace kalvaro::testing {
namespace {

// --level: the picture's level axis as the window's is zoomed and moved; the
// tone's peak on the row its numpy level has on that axis.
TEST_F(ExportSpan, LevelAxisPutsTheToneOnItsRow) {
  WriteWaveform("tone.hmg", "sine:3125:100", 13);  // bin 32
  const Bytes file = ReadBytes(At("tone.hmg"));
  const std::vector<double> samples(file.begin() + 1, file.end());
  const numpy::Arrays n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"),
                                     {{"rec", samples}}, {"spectrum", "hann"});
  const double level = 20 * std::log10(n.at("rec.hann")[32]);  // -2.1 dBFS
  const double bw = BinWidthForCode(13);
  // Each text is the top level and the dB per grid row; the two numbers after it repeat them for
  // the calculation and must agree with it.
  for (const auto& [arg, top, perRow] : {std::tuple{"10:5", 10.0, 5}, std::tuple{"-1:1", -1.0, 1},
                                        std::tuple{"0:10", 0.0, 10}}) {
    SCOPED_TRACE(arg);
    const RunResult r = Run({"--db", "--png", "--force", "--level", arg, "tone.hmg"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const QImage png = ReadPng(At("tone.png"));
    ViewSpan span = ViewSpan::OfBins(0, StandardStopBin, bw, PlotWidth, PlotHeight);
    span.TopDb = top;
    // The axis covers six grid rows: 10:5 runs from 10 down to -20 dB.
    span.BottomDb = top - 6 * perRow;
    const int x = span.ColumnOf(32 * bw);
    // From the axis' definition: 300 rows for 6 grid rows, the top edge two
    // rows above row 0, kept within the picture.
    const int y = std::clamp(static_cast<int>(std::nearbyint(-2 + (top - level) / (6.0 * perRow) * 300)),
                             0, PlotHeight - 2);
    // RowOf is checked against the formula first, so the pixel test does not rest on the display
    // code alone.
    EXPECT_EQ(span.RowOf(level), y);
    EXPECT_EQ(png.pixel(x, y) & 0xFFFFFF, 0x008000u) << x << "," << y;
  }
  // The report names the axis it draws.
  ASSERT_EQ(Run({"--db", "--level", "10:5", "--report", At("tone.pdf").string(), "tone.hmg"}).ExitCode,
            0);
  const QString report = PdfText(QString::fromStdString(At("tone.pdf").string()));
  EXPECT_TRUE(report.contains("View: dB, 5 dB/div from 10 dBFS at the top")) << report.toStdString();

  ASSERT_EQ(Run({"--db", "--png", "--force", "tone.hmg"}).ExitCode, 0);
  const Bytes automatic = ReadBytes(At("tone.png"));
  ASSERT_EQ(Run({"--db", "--png", "--force", "--level", "0:10", "tone.hmg"}).ExitCode, 0);
  EXPECT_NE(ReadBytes(At("tone.png")), automatic) << "a level axis labels its top";

  // The values refused here are 3 dB a row, a top of 61, a top that is not a number, and a top
  // without its dB per row; the first list lacks --db.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--png", "--level", "0:10", "tone.hmg"},
           {"--db", "--png", "--level", "0:3", "tone.hmg"},
           {"--db", "--png", "--level", "61:10", "tone.hmg"},
           {"--db", "--png", "--level", "nan:10", "tone.hmg"},
           {"--db", "--png", "--level", "10", "tone.hmg"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args[args.size() - 2];
    EXPECT_NE(r.Err.find("--level"), std::string::npos) << r.Err;
  }
}

}  // namespace
}  // namespace kalvaro::testing
