#include "load_road.h"

#include <array>
#include <utility>

#include "display/db_grid.h"
#include "display/grid.h"
#include "display/trace.h"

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
  if (settings_.Db) {
    DbGitter(*plot_, timebaseCode, FineDbPerDivision);
  } else {
    Gitter(*plot_, timebaseCode);
  }
  binWidth_ = plot_->BinWidth;
  Analyse(*engine_, samples, settings_.Options, spectrum1_);
  AnalyseSound(samples);
  if (settings_.Db) {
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
  if (!settings_.SoundColumns() && !settings_.Measure) return;
  if (!pipeline_)
    pipeline_ = std::make_unique<AnalysisPipeline>(AnalysisSettings{.Window = Window()});
  // No file's figures depend on another's.
  pipeline_->Clear();
  pipeline_->AddRecord(AnalysedChannel::Ch1, samples, binWidth_);
}

void LoadRoad::LoadSpectrum(std::uint8_t timebaseCode, const SampleBlock& samples) {
  binWidth_ = BinWidthForCode(timebaseCode);
  Analyse(*engine_, samples, settings_.Options, spectrum1_);
  AnalyseSound(samples);
}

const QImage& LoadRoad::Image() const {
  static const QImage none;
  return plot_ ? plot_->Image1.Image() : none;
}

}  // namespace kalvaro
