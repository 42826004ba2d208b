// The picture a cycle must leave, drawn straight from the analysis and
// display code, to compare the window's picture with.
#pragma once

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "display/grid.h"
#include "display/plot.h"
#include "display/trace.h"
#include "dsp/analyse.h"
#include "sim_options.h"

namespace kalvaro {

// The picture the cycle must leave, drawn straight from the parts.
class Reference {
 public:
  Reference() = default;
  explicit Reference(const std::vector<std::string>& simArgs) {
    const auto options = sim::ParseSimArgs(simArgs);
    EXPECT_TRUE(options);
    code_ = options->timebase;
    for (int ch = 1; ch <= 2; ++ch) {
      const sim::SampleRecord record = sim::ChannelSamples(*options, ch);
      std::copy(record.begin(), record.end(), (ch == 1 ? samples1_ : samples2_).begin());
    }
  }
  static FftEngine& Engine() {
    static FftEngine* engine = [] {
      auto* e = new FftEngine;
      e->FFTinit(FFTorder);
      return e;
    }();
    return *engine;
  }
  // A waveform file's record in place of the simulator's channel 1.
  void SetChannel1(std::uint8_t code, const std::uint8_t* samples) {
    code_ = code;
    std::copy(samples, samples + SampleCount, samples1_.begin());
  }
  void Grid(std::uint8_t code) { Gitter(plot_, code); }
  void Grid() { Grid(code_); }
  void Analyse(int channel) {
    kalvaro::Analyse(Engine(), channel == 1 ? samples1_ : samples2_, AnalyseOptions{},
                     channel == 1 ? spectrum1 : spectrum2);
  }
  void Difference() {
    for (int i = 0; i < 512; ++i) spectrum1[i].re -= spectrum2[i].re;
  }
  void Draw(int channel, bool aar = true) {
    Grafik(plot_, channel, spectrum1, spectrum2, Engine().WorkData, bar, aar);
  }
  const QImage& Image() const { return plot_.Image1.Image(); }

  ComplexBuffer spectrum1{};
  ComplexBuffer spectrum2{};
  TrackBarModel bar{1, 10, 8};

 private:
  Plot plot_;
  std::uint8_t code_ = 0;  // the timebase of the status or file
  SampleBlock samples1_{};
  SampleBlock samples2_{};
};

}  // namespace kalvaro
