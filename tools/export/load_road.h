// The window's "Load" without the window: Gitter, Analyse of channel 1 and
// Grafik of channel 1 on one waveform file's contents, through the same
// library code, each file from the same fresh state.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "display/plot.h"
#include "display/track_bar.h"
#include "dsp/analyse.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/fft_engine.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/types.h"

namespace kalvaro {

// What the window's controls would hold: the three Setup options, "AAR" and
// the track bar position a file starts from. Defaults are those at start-up.
struct RoadSettings {
  AnalyseOptions Options;
  bool Aar = true;
  int Position = 8;  // 1..10
  // The "Analysis" menu: the dB view (10 dB/div) and the window of the sound
  // analysis; given either, the CSV holds the sound analysis' columns.
  bool Db = false;
  std::optional<WindowKind> Window;
  // The measurements need the sound analysis whatever the CSV holds.
  bool Measure = false;
  // --span (with Db): the span in Hz the PNG shows and the CSV rows cover;
  // "full" is 0 to infinity, cut at Nyquist. None: the plot's own span.
  std::optional<std::pair<double, double>> SpanHz;
  // Levels in volts were asked for: the CSV holds the sound analysis' columns
  // with their dBV (and unit) columns, the measurements the fundamental in volts.
  bool Volts = false;
  bool SoundColumns() const { return Db || Window.has_value() || Volts; }
};

// One road per thread: it owns an FFT engine, a plot and a track bar and shares
// nothing with other roads. The plot is made at the first Load, which needs a
// QGuiApplication (for the plot font); roads may be used on any thread.
class LoadRoad {
 public:
  LoadRoad(const RoadSettings& settings, QString decimalSeparator);
  LoadRoad(const LoadRoad&) = delete;
  LoadRoad& operator=(const LoadRoad&) = delete;
  ~LoadRoad();

  // The whole road: track bar back to the start position, then Gitter,
  // Analyse(1) and Grafik(1), as "Load" runs them.
  void Load(std::uint8_t timebaseCode, const SampleBlock& samples);
  // Only what the spectrum needs: BinWidth for the code and Analyse(1); the
  // plot is not drawn. Spectrum1 and BinWidth equal those of Load.
  void LoadSpectrum(std::uint8_t timebaseCode, const SampleBlock& samples);

  const ComplexBuffer& Spectrum1() const { return spectrum1_; }
  // The sound analysis of the record and its figures, made when SoundColumns()
  // or Measure is set; each file is analysed on its own.
  const ChannelAnalysis& Analysis1() const { return pipeline_->Channel(AnalysedChannel::Ch1); }
  const SoundSpectrum& Sound1() const { return Analysis1().Record(); }
  WindowKind Window() const { return settings_.Window.value_or(WindowKind::Hann); }
  double BinWidth() const { return binWidth_; }
  // The bins of the chosen span (0..1024), for the CSV rows: the plot's own
  // 0..255 without --span.
  std::pair<int, int> SpanBins() const;
  // The plot after the last Load; a null image before the first.
  const QImage& Image() const;
  // Where the amplitude regulation left the track bar.
  int Position() const { return trackBar_.Position(); }

 private:
  void AnalyseSound(const SampleBlock& samples);

  RoadSettings settings_;
  std::unique_ptr<FftEngine> engine_;
  QString separator_;
  std::optional<Plot> plot_;
  TrackBarModel trackBar_;
  double binWidth_ = 1.0;
  ComplexBuffer spectrum1_{};
  // "Load" never analyses channel 2; Grafik(1) only needs it to exist.
  ComplexBuffer spectrum2_{};
  std::unique_ptr<AnalysisPipeline> pipeline_;
};

}  // namespace kalvaro
