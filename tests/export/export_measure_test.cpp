// kalvaro-export --measure: one CSV row per file and channel, in input order,
// each the row the library makes from the same file's measurements.
#include <cmath>
#include <memory>

#include "dsp/measurement_csv.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "export_fixture.h"

namespace kalvaro::testing {
namespace {

class ExportMeasure : public ExportTest {
 protected:
  // The row for `name` as the library makes it from the file.
  std::string RowOf(const std::string& name, WindowKind window) {
    std::uint8_t code = 0;
    SampleBlock samples{};
    EXPECT_TRUE(LoadWaveformFile(At(name).string(), code, samples).ok());
    SoundSpectrum spectrum;
    analyser_->Analyse(samples, window, spectrum);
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

}  // namespace
}  // namespace kalvaro::testing
