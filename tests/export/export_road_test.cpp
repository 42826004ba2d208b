// What kalvaro-export writes for a file is what the window shows and stores
// after "Load" of it: the plot pixel for pixel, the spectrum value for value.
#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

struct RoadCase {
  const char* name;
  std::vector<std::string> args;
  Controls controls;
  // Whether the option acts on the analysis (and so on the CSV) or only on
  // the amplitude of the drawing.
  bool changesSpectrum;
};

Controls Setup(bool inputAvr, bool highPass, bool removeDc) {
  Controls c;
  c.Options.InputAVR = inputAvr;
  c.Options.HighPass = highPass;
  c.Options.RemoveDC = removeDc;
  return c;
}

Controls Amplitude(bool aar, int position) {
  Controls c;
  c.Aar = aar;
  c.Position = position;
  return c;
}

const RoadCase kRoadCases[] = {
    {"defaults", {}, Controls(), false},
    {"Input-AVR off", {"--no-input-avr"}, Setup(false, false, true), true},
    {"remove DC off", {"--no-remove-dc"}, Setup(true, false, false), true},
    {"high pass on", {"--high-pass"}, Setup(true, true, true), true},
    {"all three switched",
     {"--no-input-avr", "--high-pass", "--no-remove-dc"},
     Setup(false, true, false),
     true},
    {"AAR from position 2", {"--position", "2"}, Amplitude(true, 2), false},
    {"AAR off at position 3", {"--manual=3"}, Amplitude(false, 3), false},
};

class ExportRoad : public ExportTest {
 protected:
  // The sample files and one with a DC offset at 2 ms/div, whose grid labels
  // (2.5 kHz, 7.5 kHz) carry a decimal separator.
  std::vector<fs::path> Inputs() {
    std::vector<fs::path> files;
    for (const char* name : {"sine-1khz.hmg", "two-tones.hmg", "square-250hz.hmg"}) {
      const fs::path copy = At("in") / name;
      fs::create_directories(copy.parent_path());
      fs::copy_file(fs::path(KALVARO_SAMPLES_DIR) / name, copy);
      files.push_back(copy);
    }
    files.push_back(WriteWaveform("in/offset.hmg", "sine:700:40:30", 14));
    return files;
  }
};

void ExpectCsvHolds(const std::string& csv, const LoadedPlot& loaded) {
  const std::vector<CsvRow> rows = ParseCsv(csv);
  ASSERT_EQ(rows.size(), 256u);
  for (int k = 0; k < 256; ++k) {
    SCOPED_TRACE("bin " + std::to_string(k));
    EXPECT_EQ(rows[k].Bin, k);
    // Shortest round-trip text: the very doubles come back.
    EXPECT_EQ(rows[k].Frequency, k * loaded.BinWidth);
    EXPECT_EQ(rows[k].Magnitude, loaded.Spectrum1[k].re);
  }
}

TEST_F(ExportRoad, WritesThePlotAndSpectrumOfLoadForEveryOption) {
  const std::vector<fs::path> inputs = Inputs();
  const QString separator = SystemDecimalSeparator();
  for (const RoadCase& c : kRoadCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = At(std::string("out-") + c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png", "--csv", "--out", out.string(), "in"});
    const RunResult r = Run(args);
    ASSERT_FALSE(r.Crashed) << r.Err;
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    for (const fs::path& input : inputs) {
      SCOPED_TRACE(input.filename().string());
      const std::string stem = input.stem().string();
      const LoadedPlot expected = LibraryLoad(input, c.controls, separator);
      const QImage png = ReadPng(out / (stem + ".png"));
      ASSERT_FALSE(png.isNull());
      EXPECT_EQ(png.size(), QSize(513, 300));
      EXPECT_TRUE(png == expected.Image) << "the PNG is not the plot of \"Load\"";
      ExpectCsvHolds(ReadText(out / (stem + ".csv")), expected);

      // The case must tell the option from the defaults, or the checks above
      // would pass with the option ignored.
      const LoadedPlot defaults = LibraryLoad(input, {}, separator);
      const bool sameSpectrum = expected.Spectrum1 == defaults.Spectrum1;
      EXPECT_EQ(sameSpectrum, !c.changesSpectrum);
      if (&c != &kRoadCases[0] && sameSpectrum && input.stem() == "offset") {
        EXPECT_FALSE(expected.Image == defaults.Image) << "the option changes nothing here";
      }
    }
  }
}

// The CSV keeps "." whatever the locale, as a table for other programs must;
// the plot shows the user's separator in its labels, as the window does.
TEST_F(ExportRoad, CsvIgnoresTheLocaleWhileThePlotFollowsIt) {
  const fs::path input = WriteWaveform("offset.hmg", "sine:700:40:30", 14);
  const std::vector<std::pair<QString, QString>> german = {{"LC_ALL", "de_DE.UTF-8"},
                                                           {"LANG", "de_DE.UTF-8"}};
  const std::vector<std::pair<QString, QString>> plain = {{"LC_ALL", "C"}, {"LANG", "C"}};
  ASSERT_EQ(Run({"--png", "--csv", "--out", "de", "offset.hmg"}, german).ExitCode, 0);
  ASSERT_EQ(Run({"--png", "--csv", "--out", "c", "offset.hmg"}, plain).ExitCode, 0);

  EXPECT_EQ(ReadText(At("de/offset.csv")), ReadText(At("c/offset.csv")));
  const LoadedPlot comma = LibraryLoad(input, {}, QStringLiteral(","));
  const LoadedPlot point = LibraryLoad(input, {}, QStringLiteral("."));
  ASSERT_FALSE(comma.Image == point.Image);
  EXPECT_TRUE(ReadPng(At("de/offset.png")) == comma.Image);
  EXPECT_TRUE(ReadPng(At("c/offset.png")) == point.Image);
}

// Files of every timebase and kind of signal; each file's output must not
// depend on which worker took it or on what that worker did before.
TEST_F(ExportRoad, OneOrTwoWorkersWriteTheSameBytes) {
  const char* kinds[] = {"sine:1000:100",        "square:250:80", "noise:60",
                         "twotone:3000:9000:90", "const:128",     "triangle:40:120:-20"};
  std::vector<std::string> names;
  for (int i = 0; i < 48; ++i) {
    const std::string name = "in/w" + std::to_string(100 + i) + ".hmg";
    WriteWaveform(name, kinds[i % 6], i % 32, static_cast<std::uint64_t>(i));
  }
  for (const char* jobs : {"1", "2"}) {
    const RunResult r =
        Run({"--jobs", jobs, "--png", "--csv", "--out", std::string("j") + jobs, "in"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }
  const std::vector<std::string> one = Listing(At("j1"));
  ASSERT_EQ(one.size(), 96u);
  ASSERT_EQ(Listing(At("j2")), one);
  for (const std::string& name : one) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(At("j1") / name) == ReadBytes(At("j2") / name));
  }
  // And the same as a file exported on its own, after no other file.
  ASSERT_EQ(Run({"--png", "--csv", "--out", "alone", "in/w147.hmg"}).ExitCode, 0);
  EXPECT_TRUE(ReadBytes(At("alone/w147.png")) == ReadBytes(At("j2/w147.png")));
}

}  // namespace
}  // namespace kalvaro::testing
