// kalvaro-export with the oscilloscope's vertical setting: levels in volts
// beside dBFS, checked against a sine whose volts are known.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

// Runs the exporter on a generated sine whose voltage follows from its code amplitude, the volts
// per division, the codes per division and the probe factor, then parses the printed levels back
// and compares them. One test checks the summary row on standard output, one the spectrum CSV bin
// by bin, and one that malformed options are refused. The inherited fixture writes the waveform
// first, since the run reads it by name.
class ExportVolts : public ExportTest {};

// Cuts at each comma and keeps empty cells, so "a,,b" gives three and a trailing comma adds an
// empty last one. That lets cell counts of header and row be compared. On the last cell the
// oversized length is clamped by substr to the end of the line.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = line.find(',', pos);
    cells.push_back(line.substr(pos, comma - pos));
    if (comma == std::string::npos) return cells;
    pos = comma + 1;
  }
}

// A sine of 50 codes on bin 50 (code 9: 4 MHz sampling): 2 divisions of 25 codes,
// so 0.1 V peak at 50 mV/div, 70.71 mVrms, -23.01 dBV at the probe tip with x1.
TEST_F(ExportVolts, MeasureGivesTheFundamentalInVolts) {
  WriteWaveform("sine.hmg", "sine:97656.25:50,noise=0.3", 9);
  struct Case {
    std::vector<std::string> args;
    // Expected level in dBV whichever unit the arguments ask for, as the last two columns stay
    // volts and dBV.
    double dbv;
  };
  // Peak volts are 50 / codes per division * V/div * probe factor. The fourth case gives 50 / 25 *
  // 0.5 * 100 = 100 V peak, 70.7 Vrms, 36.99 dBV.
  const Case cases[] = {
      {{"--vdiv", "1=0.05,2=0.2", "--codes-per-div", "25", "--unit", "dbv"}, -23.010},
      {{"--vdiv=0.05", "--probe", "1=10"}, -3.010},
      {{"--vdiv", "1=0.1", "--codes-per-div", "1=50"}, -23.010},
      {{"--vdiv", "0.5", "--probe", "100", "--unit", "v"}, 36.990},  // 70.7 Vrms
      {{"--unit", "dbu"}, 3.010},  // 1 V/div, x1, 25 codes/div: 2 V peak
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--measure"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("sine.hmg");
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(",peak5_dbfs,fundamental_vrms,fundamental_dbv")) << lines[0];
    const auto cells = Cells(lines[1]);
    ASSERT_EQ(cells.size(), Cells(lines[0]).size());
    // Counted from the end, so columns added further left do not disturb the check.
    const double vrms = std::strtod(cells[cells.size() - 2].c_str(), nullptr);
    const double dbv = std::strtod(cells.back().c_str(), nullptr);
    EXPECT_NEAR(dbv, c.dbv, 0.05);
    EXPECT_NEAR(20 * std::log10(vrms), c.dbv, 0.05);
  }
}

TEST_F(ExportVolts, CsvGainsTheVerticalSettingsAndTheUnitColumns) {
  WriteWaveform("sine.hmg", "sine:97656.25:50", 9);
  struct Case {
    const char* unit;
    const char* columns;  // after ch1_dbfs
  };
  const Case cases[] = {{"dbv", ",ch1_dbv"},
                        {"dbu", ",ch1_dbv,ch1_dbu"},
                        {"dbm", ",ch1_dbv,ch1_dbm"},
                        {"v", ",ch1_dbv,ch1_vrms"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // Each round writes the same sine.csv, hence --force.
    const RunResult r =
        Run({"--csv", "--force", "--vdiv", "1=0.05", "--probe", "1=10", "--unit", c.unit,
             "sine.hmg"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string csv = ReadText(At("sine.csv"));
    EXPECT_NE(csv.find("\n# ch1 vertical: 50 mV/div, probe x10, 25 codes/div (default), DC\n"),
              std::string::npos)
        << csv.substr(0, 600);
    const auto lines = Lines(csv);
    std::size_t header = 0;
    while (header < lines.size() && lines[header].starts_with("#")) ++header;
    ASSERT_LT(header + 256, lines.size() + 1);
    EXPECT_EQ(lines[header], std::string("bin,frequency_hz,ch1_magnitude,ch1_dbfs") + c.columns);
    for (int k = 0; k < 256; ++k) {
      const auto cells = Cells(lines[header + 1 + k]);
      ASSERT_EQ(cells.size(), Cells(lines[header]).size()) << k;
      const double dbv = std::strtod(cells[4].c_str(), nullptr);
      if (k == 50) {
        EXPECT_NEAR(dbv, -3.01, 0.05);  // 0.7071 Vrms at the tip
      }
      // With "dbv" the row ends at ch1_dbv, so there is no sixth cell to compare.
      if (cells.size() < 6) continue;
      const double other = std::strtod(cells[5].c_str(), nullptr);
      const std::string unit = c.unit;
      // dB levels are floored at -200 dBFS, volts are not.
      const double dbfs = std::strtod(cells[3].c_str(), nullptr);
      if (unit == "dbu") {
        // 0 dBu is 0.7746 Vrms, and 20 * log10(1 / 0.7746) = 2.218.
        EXPECT_NEAR(other - dbv, 2.218, 0.001) << k;
      } else if (unit == "dbm") {
        // Holds for a 50 ohm load: 1 Vrms gives 20 mW, which is 13.010 dB above 1 mW.
        EXPECT_NEAR(other - dbv, 13.010, 0.001) << k;
      } else if (dbfs > -190) {
        // A relative error of 1e-10 in the volts already shifts this by about 9e-10 dB, so the CSV
        // must print close to full precision.
        EXPECT_NEAR(20 * std::log10(other), dbv, 1e-9) << k;
      }
    }
  }
}

TEST_F(ExportVolts, BadVerticalOptionsAreUsageErrors) {
  WriteWaveform("a.hmg", "sine:1000:100", 13);
  // Unit names are case-sensitive: "dBV" is refused although "dbv" is accepted above.
  const std::vector<std::vector<std::string>> bad = {
      {"--vdiv", "0.03"},        {"--vdiv", "3=0.05"},   {"--vdiv", "1=0.05,"},
      {"--vdiv", "50"},          {"--probe", "0"},       {"--probe", "1=ten"},
      {"--unit", "dbw"},         {"--unit", "dBV"},      {"--codes-per-div", "-1"},
      {"--codes-per-div", "2="}, {"--vdiv"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::vector<std::string> all = {"--measure"};
    all.insert(all.end(), args.begin(), args.end());
    // The lone "--vdiv" must stay last, or the file name would be taken as its value and the
    // missing value would go untested.
    if (args.size() > 1) all.push_back("a.hmg");
    const RunResult r = Run(all);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find(args[0]), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty());
  }
}

}  // namespace
}  // namespace kalvaro::testing
