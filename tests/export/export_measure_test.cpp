// kalvaro-export --measure: one CSV row per file and channel, in input order,
// each the row the library makes from the same file's measurements.
#include <cmath>
#include <memory>

#include "dsp/measurement_csv.h"
#include "dsp/measurement_summary.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "export_fixture.h"
#include "pdf_reading.h"

namespace kalvaro::testing {
namespace {

class ExportMeasure : public ExportTest {
 protected:
  // The row for `name` as the library makes it from the file, the view
  // showing `window` (the figures are measured under FigureWindow of it).
  std::string RowOf(const std::string& name, WindowKind window) {
    std::uint8_t code = 0;
    SampleBlock samples{};
    EXPECT_TRUE(LoadWaveformFile(At(name).string(), code, samples).ok());
    SoundSpectrum spectrum;
    analyser_->Analyse(samples, FigureWindow(window), spectrum);
    Measurements m;
    Measure(spectrum, BinWidthForCode(code), TouchesRail(samples), m);
    return MeasureCsvRow(name, "ch1", code, m);
  }

 private:
  std::unique_ptr<SoundAnalyser> analyser_ = std::make_unique<SoundAnalyser>();
};

TEST_F(ExportMeasure, OneRowPerFileInInputOrder) {
  // 4 MHz sampling at code 9: bin 50 is 97656.25 Hz.
  WriteWaveform("known.hmg", "sine:97656.25:100:-0.5,h2=-40,h3=-50,noise=0.5", 9);
  WriteWaveform("clipped.hmg", "sine:97656.25:128", 9);
  WriteWaveform("above, \"span\".hmg", "sine:781250:90,noise=0.5", 9);
  for (const char* window : {"hann", "blackman-harris"}) {
    SCOPED_TRACE(window);
    const RunResult r = Run({"--measure", "--window", window, "-j", "2", "known.hmg", "missing.hmg",
                             "above, \"span\".hmg", "clipped.hmg"});
    EXPECT_FALSE(r.Crashed);
    EXPECT_EQ(r.ExitCode, 1);  // the missing file
    EXPECT_NE(r.Err.find("missing.hmg"), std::string::npos) << r.Err;
    const WindowKind kind = *WindowByName(window);
    EXPECT_EQ(r.Out, MeasureCsvHeader() + RowOf("known.hmg", kind) +
                         RowOf("above, \"span\".hmg", kind) + RowOf("clipped.hmg", kind));
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[2].starts_with("\"above, \"\"span\"\".hmg\",ch1,"));
    EXPECT_NE(lines[2].find(",above span at 78"), std::string::npos) << lines[2];
    // The clipped record: valid 0, its figures left empty.
    EXPECT_NE(lines[3].find(",0,clipping,97656.25,"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(",,,,,,,,"), std::string::npos) << lines[3];
    // No file besides the inputs: the figures go to standard output only.
    EXPECT_EQ(Listing(Dir()).size(), 3u);
  }
}

TEST_F(ExportMeasure, UsageAndOtherOutputsBeside) {
  WriteWaveform("a.hmg", "sine:1000:100", 13);
  EXPECT_EQ(Run({"--measure=yes", "a.hmg"}).ExitCode, 2);
  const RunResult both = Run({"--measure", "--csv", "a.hmg"});
  EXPECT_EQ(both.ExitCode, 0) << both.Err;
  EXPECT_EQ(both.Out, MeasureCsvHeader() + RowOf("a.hmg", WindowKind::Hann));
  EXPECT_TRUE(fs::exists(At("a.csv")));
  // An existing CSV is left alone, and the file is still measured.
  const RunResult again = Run({"--measure", "--csv", "a.hmg"});
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_EQ(again.Out, both.Out);
}

// --summary: the rows with their _ci95 columns, then a row per channel with
// each figure's mean over the files and the half-width of its 95 % interval.
TEST_F(ExportMeasure, SummaryOverTheFiles) {
  // Three records of the same tone with different noise.
  for (const int seed : {1, 2, 3}) {
    WriteWaveform("noisy" + std::to_string(seed) + ".hmg", "sine:1000:100,noise=2", 13, seed);
  }
  const RunResult r = Run({"--measure", "--summary", "noisy1.hmg", "noisy2.hmg", "noisy3.hmg"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const MeasureTable table(true);
  const auto lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0] + "\n", table.CsvHeader());
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(SplitCsvFields(lines[i]));
  // The files' rows are those of --measure alone, with empty intervals.
  const auto plain = Lines(Run({"--measure", "noisy1.hmg", "noisy2.hmg", "noisy3.hmg"}).Out);
  ASSERT_EQ(plain.size(), 4u);
  const std::vector<std::string> columns = SplitCsvFields(plain[0]);
  for (std::size_t f = 0; f < 3; ++f) {
    const std::vector<std::string> cells = SplitCsvFields(plain[f + 1]);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      EXPECT_EQ(rows[f][table.ColumnIndex(columns[c])], cells[c]) << columns[c];
    }
  }
  const auto& summary = rows[3];
  EXPECT_EQ(summary[table.ColumnIndex("file")], "summary");
  EXPECT_EQ(summary[table.ColumnIndex("channel")], "ch1");
  EXPECT_EQ(summary[table.ColumnIndex("warnings")], "");
  // Mean and t(0.975, 2) s / sqrt(3) from the files' own cells.
  for (const char* figure : {"snr_db", "thdn_db", "sinad_db", "enob_bits", "fundamental_dbfs"}) {
    SCOPED_TRACE(figure);
    const int c = table.ColumnIndex(figure);
    double values[3];
    for (int f = 0; f < 3; ++f) values[f] = std::stod(rows[f][c]);
    const double mean = (values[0] + values[1] + values[2]) / 3;
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    EXPECT_NEAR(std::stod(summary[c]), mean, 0.0006);
    EXPECT_NEAR(std::stod(summary[c + 1]), 4.303 * std::sqrt(squares / 2) / std::sqrt(3.0),
                0.002);
    EXPECT_GT(std::stod(summary[c + 1]), 0.0);
  }

  // The same record three times: no spread to estimate.
  WriteBytes(At("copy.hmg"), ReadBytes(At("noisy1.hmg")));
  const RunResult copies = Run({"--measure", "--summary", "noisy1.hmg", "copy.hmg"});
  const auto copyLines = Lines(copies.Out);
  ASSERT_EQ(copyLines.size(), 4u);
  const auto copySummary = SplitCsvFields(copyLines[3]);
  EXPECT_EQ(copySummary[table.ColumnIndex("warnings")], IdenticalRecordsText);
  EXPECT_EQ(copySummary[table.ColumnIndex("snr_db_ci95")], "");
  EXPECT_EQ(copySummary[table.ColumnIndex("snr_db")], rows[0][table.ColumnIndex("snr_db")]);

  const RunResult alone = Run({"--summary", "--csv", "noisy1.hmg"});
  EXPECT_EQ(alone.ExitCode, 2);
  EXPECT_NE(alone.Err.find("--summary needs --measure"), std::string::npos) << alone.Err;
}

// --report: a page a file with the file's plot, legend and figures, or one
// summary page; read back as a reader's tools see the PDF.
TEST_F(ExportMeasure, ReportAPagePerFileOrOneSummaryPage) {
  // Bin 31 at 1 ms/div; the second harmonic 40 dB down, the third 50 dB.
  WriteWaveform("a.hmg", "sine:3027.34375:100,h2=-40,h3=-50,noise=0.3", 13, 1);
  WriteWaveform("b.hmg", "sine:3027.34375:100,h2=-40,h3=-50,noise=0.3", 13, 2);
  const QString pages = QString::fromStdString(At("pages.pdf").string());
  const RunResult r =
      Run({"--report", "pages.pdf", "--db", "--window", "blackman-harris", "a.hmg", "b.hmg"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_EQ(PdfPages(pages), 2) << "pdfinfo (poppler-utils) is needed";
  const std::vector<double> sizes = PdfFontSizes(pages);
  ASSERT_FALSE(sizes.empty()) << "pdftohtml (poppler-utils) is needed";
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), 8.95);
  for (const int page : {1, 2}) {
    const QString text = PdfText(pages, page);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.contains(page == 1 ? "Source: file a.hmg" : "Source: file b.hmg"));
    EXPECT_TRUE(text.contains("Legend:"));
    EXPECT_TRUE(text.contains("Window: Blackman-Harris"));
    // THD of harmonics at -40 and -50 dBc: 10 log10(1e-4 + 1e-5) = -39.59 dB.
    const QRegularExpressionMatch thd =
        QRegularExpression("THD [0-9.,]+ % \\((-\\d+[.,]\\d+) dB\\)").match(text);
    ASSERT_TRUE(thd.hasMatch());
    EXPECT_NEAR(thd.captured(1).replace(',', '.').toDouble(), -39.59, 0.3);
  }
  // Not replaced without --force.
  const Bytes before = ReadBytes(At("pages.pdf"));
  const RunResult again = Run({"--report", "pages.pdf", "a.hmg"});
  EXPECT_NE(again.Err.find("exists; not replaced"), std::string::npos) << again.Err;
  EXPECT_EQ(ReadBytes(At("pages.pdf")), before);

  const QString summary = QString::fromStdString(At("summary.pdf").string());
  const RunResult s =
      Run({"--measure", "--summary", "--report", "summary.pdf", "a.hmg", "b.hmg"});
  ASSERT_EQ(s.ExitCode, 0) << s.Err;
  ASSERT_EQ(PdfPages(summary), 1);
  const QString text = PdfText(summary);
  EXPECT_TRUE(text.contains("Kalvaro measurement summary")) << text.toStdString();
  EXPECT_TRUE(text.contains("2 waveform files")) << text.toStdString();
  const QRegularExpressionMatch thd =
      QRegularExpression("thd_db\\s+(-\\d+\\.\\d+) \\+/- (\\d+\\.\\d+)").match(text);
  ASSERT_TRUE(thd.hasMatch()) << text.toStdString();
  EXPECT_NEAR(thd.captured(1).toDouble(), -39.59, 0.3);
}

}  // namespace
}  // namespace kalvaro::testing
