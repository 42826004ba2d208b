// The export's own parts where the batch runs cannot reach every case: the
// writing of one output and the spectrum table's kept columns.
#include <cstring>

#include "display/plot_png.h"
#include "dsp/spectrum_csv.h"
#include "export_fixture.h"
#include "files/output_file.h"

namespace kalvaro::testing {
namespace {

class OutputFile : public ExportTest {
 protected:
  WriteResult Write(const std::string& name, const std::string& text, bool replace) {
    return WriteOutputFile(At(name).string(), std::span<const char>(text.data(), text.size()),
                           replace);
  }
};

TEST_F(OutputFile, WritesNewFilesReplacesOnlyWhenAskedAndLeavesNothingElse) {
  EXPECT_EQ(Write("a.csv", "one", false).outcome, WriteOutcome::Written);
  EXPECT_EQ(ReadText(At("a.csv")), "one");

  // A file that is there by the time the output is complete stays as it is.
  const WriteResult kept = Write("a.csv", "two", false);
  EXPECT_EQ(kept.outcome, WriteOutcome::Exists);
  EXPECT_NE(kept.message.find(At("a.csv").string()), std::string::npos) << kept.message;
  EXPECT_EQ(ReadText(At("a.csv")), "one");

  EXPECT_EQ(Write("a.csv", "three", true).outcome, WriteOutcome::Written);
  EXPECT_EQ(ReadText(At("a.csv")), "three");
  EXPECT_EQ(Write("b.csv", "four", true).outcome, WriteOutcome::Written);
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"a.csv", "b.csv"}));
}

TEST_F(OutputFile, AFailureNamesTheFileAndLeavesNothingBehind) {
  fs::create_directory(At("taken.csv"));
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "keep");
    const WriteResult missing = Write("no-folder/x.csv", "x", replace);
    EXPECT_EQ(missing.outcome, WriteOutcome::Failed);
    EXPECT_NE(missing.message.find("no-folder/x.csv"), std::string::npos) << missing.message;
    // A folder in the output's place is never replaced by a file.
    EXPECT_NE(Write("taken.csv", "x", replace).outcome, WriteOutcome::Written);
    EXPECT_TRUE(fs::is_directory(At("taken.csv")));
  }
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"taken.csv"});
}

// The writer keeps the bin and frequency columns of 32 bin widths; a table
// must read the same whether its columns were kept, made anew or made after
// others were dropped.
TEST(SpectrumCsv, TablesDoNotDependOnWhatTheWriterFormattedBefore) {
  ComplexBuffer spectrum{};
  for (int k = 0; k < 257; ++k) spectrum[k].re = 1000.0 / (k + 1) + k * 0.1;
  auto fresh = [&](double width) {
    SpectrumCsvWriter writer;
    return std::string(writer.Format(spectrum, width));
  };
  auto busy = std::make_unique<SpectrumCsvWriter>();
  for (int round = 0; round < 2; ++round) {
    for (int code = 0; code < 40; ++code) {  // more widths than it keeps
      SCOPED_TRACE(code);
      const double width = BinWidthForCode(static_cast<std::uint8_t>(code)) * (code < 32 ? 1 : 3);
      const std::string text(busy->Format(spectrum, width));
      EXPECT_EQ(text, fresh(width));
      const std::vector<CsvRow> rows = ParseCsv(text);
      ASSERT_EQ(rows.size(), 256u);
      EXPECT_EQ(rows[255].Frequency, 255 * width);
      EXPECT_EQ(rows[255].Magnitude, spectrum[255].re);
    }
  }
}

// A plot holds a handful of colours and goes out with a palette; a picture of
// more colours must still come back exactly.
TEST(PlotPng, DecodesToExactlyThePixelsEncoded) {
  QImage few(513, 300, QImage::Format_RGB32);
  QImage many(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < few.height(); ++y) {
    for (int x = 0; x < few.width(); ++x) {
      const QRgb colours[] = {qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(0, 128, 0),
                              qRgb(0, 0, 0), qRgb(255, 0, 0)};
      few.setPixel(x, y, colours[(x * 7 + y * 3 + x * y) % 5]);
    }
  }
  for (int y = 0; y < many.height(); ++y) {
    for (int x = 0; x < many.width(); ++x) many.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
  }
  PlotPngEncoder encoder;
  for (const QImage* image : {&few, &many, &few}) {
    SCOPED_TRACE(image->width());
    const QByteArray png = encoder.Encode(*image);
    ASSERT_FALSE(png.isEmpty());
    const QImage back = QImage::fromData(png, "PNG");
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == *image);
    EXPECT_EQ(back.format() == QImage::Format_Indexed8, image == &few);
  }
}

}  // namespace
}  // namespace kalvaro::testing
