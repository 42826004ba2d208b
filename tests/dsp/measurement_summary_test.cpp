// The measurement table with its summary rows: the mean of each figure and the
// half-width of its 95 % interval, worked out here from their definitions on
// records of known figures, and the CSV and JSON forms of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/measurement_csv.h"
#include "dsp/measurement_summary.h"
#include "dsp/measurements.h"

namespace kalvaro {
namespace {

Figure Exact(double v) {
  return {Figure::Kind::Exact, v};
}

// A valid record's figures: a 1 kHz fundamental and the given SNR.
Measurements Record(double snrDb, double thdDb = -40) {
  Measurements m;
  m.Window = WindowKind::Hann;
  m.BinHz = 48.828125;
  m.Valid = true;
  m.HasFundamental = true;
  m.Fundamental = {20.48, 1000.0, -6.0};
  m.ThdDb = Exact(thdDb);
  m.ThdnDb = Exact(-38);
  m.SnrDb = Exact(snrDb);
  m.SinadDb = Exact(38);
  m.SfdrDb = Exact(40);
  m.EnobBits = Exact(6.02);
  return m;
}

std::string Cell(const MeasureTable& table, const std::vector<std::string>& row, const char* name) {
  const int c = table.ColumnIndex(name);
  EXPECT_GE(c, 0) << name;
  return c >= 0 ? row[c] : std::string();
}

TEST(MeasurementSummary, CsvFieldsRoundTrip) {
  const std::vector<std::string> fields{"a,b", "say \"hi\"", "", "plain", "two\nlines"};
  const std::string line = JoinCsvFields(fields);
  EXPECT_EQ(line, "\"a,b\",\"say \"\"hi\"\"\",,plain,\"two\nlines\"\n");
  EXPECT_EQ(SplitCsvFields(line.substr(0, line.size() - 1)), fields);
}

TEST(MeasurementSummary, Ci95ColumnsBesideTheFigures) {
  const MeasureTable plain(false);
  EXPECT_EQ(plain.CsvHeader(), MeasureCsvHeader());
  const MeasureTable table(true);
  for (const char* figure : {"fundamental_hz", "thd_db", "thd_percent", "snr_db", "enob_bits"}) {
    EXPECT_EQ(table.ColumnIndex(std::string(figure) + "_ci95"), table.ColumnIndex(figure) + 1)
        << figure;
  }
  EXPECT_EQ(table.ColumnIndex("peak1_hz_ci95"), -1);
  EXPECT_EQ(table.ColumnIndex("window_ci95"), -1);
  // A record's row keeps its cells and leaves the intervals empty.
  const std::vector<std::string> row = MeasureTable(true).Add(
      MeasureCsvRow("a.hmg", "ch1", 13, Record(50)));
  EXPECT_EQ(Cell(table, row, "snr_db"), "50.000");
  EXPECT_EQ(Cell(table, row, "snr_db_ci95"), "");
  EXPECT_EQ(Cell(table, row, "file"), "a.hmg");
}

TEST(MeasurementSummary, MeanAndInterval) {
  MeasureTable table(true);
  // SNR 50, 52, 57 dB: mean 53, s = sqrt((9 + 1 + 16) / 2) = 3.606,
  // t(0.975, 2) = 4.303: half-width 4.303 x 3.606 / sqrt(3) = 8.957.
  for (const double snr : {50.0, 52.0, 57.0}) table.Add(MeasureCsvRow("r", "ch1", 13, Record(snr)));
  // Channel 2: one record, no interval; and an invalid record that counts for nothing.
  table.Add(MeasureCsvRow("r", "ch2", 13, Record(45)));
  Measurements clipped = Record(10, -10);
  clipped.Valid = false;
  table.Add(MeasureCsvRow("r", "ch2", 13, clipped));

  const auto summary = table.SummaryRows();
  ASSERT_EQ(summary.size(), 2u);
  const auto& ch1 = summary[0];
  EXPECT_EQ(Cell(table, ch1, "file"), "summary");
  EXPECT_EQ(Cell(table, ch1, "channel"), "ch1");
  EXPECT_EQ(Cell(table, ch1, "valid"), "1");
  EXPECT_EQ(Cell(table, ch1, "warnings"), "");
  EXPECT_EQ(Cell(table, ch1, "snr_db"), "53.000");
  const double s = std::sqrt((9.0 + 1.0 + 16.0) / 2.0);
  EXPECT_NEAR(std::stod(Cell(table, ch1, "snr_db_ci95")), 4.303 * s / std::sqrt(3.0), 0.001);
  // Figures every record shares: their mean, an interval of nothing.
  EXPECT_EQ(Cell(table, ch1, "thd_db"), "-40.000");
  EXPECT_EQ(Cell(table, ch1, "thd_db_ci95"), "0.000");
  EXPECT_EQ(Cell(table, ch1, "fundamental_hz"), "1000.00");
  EXPECT_EQ(Cell(table, ch1, "timebase_code"), "13");
  EXPECT_EQ(Cell(table, ch1, "window"), "hann");

  const auto& ch2 = summary[1];
  EXPECT_EQ(Cell(table, ch2, "channel"), "ch2");
  EXPECT_EQ(Cell(table, ch2, "snr_db"), "45.000");
  EXPECT_EQ(Cell(table, ch2, "snr_db_ci95"), "");
  EXPECT_EQ(Cell(table, ch2, "thd_db"), "-40.000");
  EXPECT_EQ(Cell(table, ch2, "warnings"), "1 of 2 records invalid");
}

TEST(MeasurementSummary, BoundsAndIdenticalRecords) {
  MeasureTable table(true);
  Measurements beyond = Record(0);
  beyond.SnrDb = {Figure::Kind::Above, 49.9};
  table.Add(MeasureCsvRow("a", "ch1", 13, beyond));
  table.Add(MeasureCsvRow("b", "ch1", 13, Record(50.1)));
  // Every true SNR lies at or above the value shown: so does their mean.
  auto summary = table.SummaryRows();
  EXPECT_EQ(Cell(table, summary[0], "snr_db"), ">50.000");
  EXPECT_EQ(Cell(table, summary[0], "snr_db_ci95"), "");
  EXPECT_EQ(Cell(table, summary[0], "warnings"), "");

  // A held waveform: the same record again and again.
  MeasureTable held(true);
  for (const char* file : {"a", "b", "c"}) held.Add(MeasureCsvRow(file, "ch1", 13, Record(50)));
  summary = held.SummaryRows();
  EXPECT_EQ(Cell(held, summary[0], "warnings"), IdenticalRecordsText);
  EXPECT_EQ(Cell(held, summary[0], "snr_db"), "50.000");
  EXPECT_EQ(Cell(held, summary[0], "snr_db_ci95"), "");
}

// The summary carries the warnings of its rows, each kind once with how many
// rows gave it; a new segment starts the summary afresh with its note; and
// the summary of many rows is that of running sums (the same as of few).
TEST(MeasurementSummary, WarningsAndSegments) {
  MeasureTable table(true);
  Measurements leaky = Record(50);
  leaky.Warnings[0] = {WarningKind::Leakage, 20.48, 1000, 0.48, WindowKind::FlatTop};
  leaky.WarningCount = 1;
  table.Add(MeasureCsvRow("a", "ch1", 13, leaky));
  table.Add(MeasureCsvRow("b", "ch1", 13, Record(52)));
  leaky.Warnings[0].Hz = 1000.5;  // the same kind at another frequency
  table.Add(MeasureCsvRow("c", "ch1", 13, leaky));
  EXPECT_EQ(Cell(table, table.SummaryRow("ch1"), "warnings"),
            "leakage at 1000.00 (better: flattop) (2 of 3 records)");

  table.StartSegment("ch1", "signal changed: THD stepped from -40.0 dB to -30.0 dB");
  EXPECT_TRUE(table.SummaryRow("ch1").empty());
  for (int r = 0; r < 10000; ++r)
    table.Add(MeasureCsvRow("r", "ch1", 13, Record(r % 2 == 0 ? 49 : 51, -30)));
  const std::vector<std::string> second = table.SummaryRow("ch1");
  EXPECT_EQ(Cell(table, second, "warnings"),
            "signal changed: THD stepped from -40.0 dB to -30.0 dB");
  EXPECT_EQ(Cell(table, second, "thd_db"), "-30.000");
  EXPECT_EQ(Cell(table, second, "snr_db"), "50.000");
  // s = 1.00005 over 10,000 values, t = 1.96021: 0.0196.
  EXPECT_EQ(Cell(table, second, "snr_db_ci95"), "0.020");
  EXPECT_EQ(table.SummaryRows().size(), 1u);
}

// With the vertical settings the fundamental in volts ends each row and is
// summarised as the other figures are; the mean of volts written out in full.
TEST(MeasurementSummary, FundamentalInVolts) {
  VerticalSettings v;
  v.Step = *VoltsPerDivStep(0.05);  // 2 mV a code at 25 codes/div
  MeasureTable table(true, true);
  EXPECT_EQ(MeasureTable(false, true).CsvHeader(), MeasureCsvHeader(true));
  EXPECT_TRUE(MeasureCsvHeader(true).ends_with(",peak5_dbfs,fundamental_vrms,fundamental_dbv\n"));
  EXPECT_EQ(table.ColumnIndex("fundamental_dbv_ci95"), table.ColumnIndex("fundamental_dbv") + 1);
  // Fundamentals of 50 and 25 codes amplitude: 70.71 and 35.36 mVrms.
  std::vector<double> vrms;
  for (const double codes : {50.0, 25.0}) {
    Measurements m = Record(50);
    m.Fundamental.Dbfs = 20 * std::log10(codes / FullScaleAmplitude);
    const auto row = table.Add(MeasureCsvRow("r", "ch1", 13, m, &v));
    vrms.push_back(std::stod(Cell(table, row, "fundamental_vrms")));
    EXPECT_NEAR(vrms.back(), codes * 0.002 / std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(std::stod(Cell(table, row, "fundamental_dbv")),
                20 * std::log10(codes * 0.002 / std::sqrt(2.0)), 0.001);
  }
  const auto summary = table.SummaryRows();
  ASSERT_EQ(summary.size(), 1u);
  const std::string mean = Cell(table, summary[0], "fundamental_vrms");
  EXPECT_EQ(mean.find('e'), std::string::npos) << mean;
  EXPECT_NEAR(std::stod(mean), (vrms[0] + vrms[1]) / 2, 1e-8) << mean;
  EXPECT_NE(Cell(table, summary[0], "fundamental_vrms_ci95"), "");
}

TEST(MeasurementSummary, JsonLine) {
  const MeasureTable table(true);
  std::vector<std::string> fields(table.Columns().size());
  fields[table.ColumnIndex("file")] = "dir/\"x\"\\y.hmg";
  fields[table.ColumnIndex("channel")] = "ch1";
  fields[table.ColumnIndex("timebase_code")] = "13";
  fields[table.ColumnIndex("snr_db")] = "-0.500";
  fields[table.ColumnIndex("thd_percent")] = "<0.3162";
  fields[table.ColumnIndex("warnings")] = "clipping;near Nyquist at 1.00";
  const std::string json = table.JsonLine(fields);
  EXPECT_TRUE(json.starts_with(
      "{\"file\":\"dir/\\\"x\\\"\\\\y.hmg\",\"channel\":\"ch1\",\"window\":null,"
      "\"timebase_code\":13,"))
      << json;
  EXPECT_NE(json.find("\"snr_db\":-0.500,\"snr_db_ci95\":null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"thd_percent\":\"<0.3162\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"warnings\":\"clipping;near Nyquist at 1.00\""), std::string::npos);
  EXPECT_TRUE(json.ends_with("\"peak5_dbfs\":null}\n")) << json;
}

}  // namespace
}  // namespace kalvaro
