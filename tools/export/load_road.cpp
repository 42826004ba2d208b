/*
 * Turns one waveform record into channel 1's spectrum and, through Load, into a plot image,
 * reusing the same engine, plot and pipeline from file to file. Load draws the grid first, takes
 * the bin width from the plot, analyses the samples and draws the trace last. LoadSpectrum gets
 * the bin width from the timebase code and skips the drawing. Both feed the optional sound
 * analysis, whose levels the dB views read back.
 */
#include "load_road.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "display/db_grid.h"
#include "display/grid.h"
#include "display/trace.h"
#include "display/view_span.h"

namespace kalvaro {

LoadRoad::LoadRoad(const RoadSettings& settings, QString decimalSeparator)
    : settings_(settings),
      engine_(std::make_unique<FftEngine>()),
      separator_(std::move(decimalSeparator)),
      trackBar_(1, 10, settings.Position) {
  engine_->FFTinit(FFTorder);
}

LoadRoad::~LoadRoad() = default;

void LoadRoad::Load(std::uint8_t timebaseCode, const SampleBlock& samples) {
  // The window carries the track bar from one load to the next; here every
  // file starts where the program starts, so no file depends on another.
  if (!plot_) plot_.emplace(separator_);
  trackBar_.SetPosition(settings_.Position);
  const ViewSpan span = [&] {
    const double bw = BinWidthForCode(timebaseCode);
    if (!settings_.SpanHz) return ViewSpan::OfBins(0, SpecifiedStopBin, bw, PlotWidth, PlotHeight);
    const double start = std::clamp(settings_.SpanHz->first / bw, 0.0, NyquistBin);
    // An infinite stop is cut to NyquistBin here; a span wholly above Nyquist ends with start and
    // stop equal, so the 1e-9 below keeps its width above zero.
    const double stop = std::clamp(settings_.SpanHz->second / bw, start, NyquistBin);
    return ViewSpan::OfBins(start, std::max(stop, start + 1e-9), bw, PlotWidth, PlotHeight);
  }();
  if (settings_.Db && settings_.SpanHz) {
    SpanDbGitter(*plot_, timebaseCode, span, FineDbPerDivision);
  } else if (settings_.Db) {
    DbGitter(*plot_, timebaseCode, FineDbPerDivision);
  } else {
    Gitter(*plot_, timebaseCode);
  }
  // Must be set before AnalyseSound, which hands it to the pipeline with the record.
  binWidth_ = plot_->BinWidth;
  Analyse(*engine_, samples, settings_.Options, spectrum1_);
  AnalyseSound(samples);
  if (settings_.Db && settings_.SpanHz) {
    std::array<double, SoundBins> levels;
    const SoundSpectrum& sound = Sound1();
    for (int k = 0; k < SoundBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]);
    SpanDbGrafik(*plot_, span, levels, Channel1Color);
    DrawPlotNotice(*plot_, AboveSpanNotice(Sound1(), span, binWidth_, plot_->DecimalSeparator));
    DrawLevelLabelsOnTop(*plot_, span);
  } else if (settings_.Db) {
    std::array<double, TraceBins> levels;
    const SoundSpectrum& sound = Sound1();
    for (int k = 0; k < TraceBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]);
    DbGrafik(*plot_, levels, Channel1Color, FineDbPerDivision);
    DrawPlotNotice(*plot_, AboveBandNotice(sound, binWidth_, plot_->DecimalSeparator));
  } else {
    Grafik(*plot_, 1, spectrum1_, spectrum2_, engine_->WorkData, trackBar_, settings_.Aar);
  }
}

void LoadRoad::AnalyseSound(const SampleBlock& samples) {
  // Returning here leaves pipeline_ null, so Analysis1 and Sound1 may not be called; the dB
  // branches of Load may, because Db makes SoundColumns() true.
  if (!settings_.SoundColumns() && !settings_.Measure) return;
  if (!pipeline_)
    pipeline_ = std::make_unique<AnalysisPipeline>(AnalysisSettings{.Window = Window()});
  // No file's figures depend on another's.
  pipeline_->Clear();
  pipeline_->AddRecord(AnalysedChannel::Ch1, samples, binWidth_);
}

// A plot from an earlier Load stays as it was, so Image() does not follow this call.
void LoadRoad::LoadSpectrum(std::uint8_t timebaseCode, const SampleBlock& samples) {
  binWidth_ = BinWidthForCode(timebaseCode);
  Analyse(*engine_, samples, settings_.Options, spectrum1_);
  AnalyseSound(samples);
}

std::pair<int, int> LoadRoad::SpanBins() const {
  if (!settings_.SpanHz || !(binWidth_ > 0)) return {0, TraceBins - 1};
  // The bins whose frequency lies within the span.
  const double first = std::ceil(settings_.SpanHz->first / binWidth_ - 1e-9);
  // The 1e-9 keeps an edge that division puts just off a whole bin. With 10 Hz bins, 95 to 205 Hz
  // gives bins 10 to 20; 101 to 109 Hz holds no bin and gives 11 to 11.
  const double last = std::floor(std::min(settings_.SpanHz->second / binWidth_, 1e9) + 1e-9);
  const int a = static_cast<int>(std::clamp(first, 0.0, NyquistBin));
  const int b = static_cast<int>(std::clamp(last, 0.0, NyquistBin));
  return {a, std::max(a, b)};
}

const QImage& LoadRoad::Image() const {
  // Gives the returned reference something to refer to before the first Load.
  static const QImage none;
  return plot_ ? plot_->Image1.Image() : none;
}

}  // namespace kalvaro
