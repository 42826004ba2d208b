/*
 * Draws a record's channel 1 into a plot that is made once and then reused: on the dB grid over a
 * chosen span or level axis, on the standard dB grid, or on the linear grid. Draw picks one of
 * these from the settings, and Image gives the result. SpanBins turns the same span into whole
 * bins for the CSV rows.
 */
#include "export_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "display/db_grid.h"
#include "display/grid.h"
#include "display/trace.h"
#include "display/view_span.h"

namespace kalvaro {

std::pair<int, int> ExportSettings::SpanBins(double binWidth) const {
  if (!SpanHz || !(binWidth > 0)) return {0, TraceBins - 1};
  // The bins whose frequency lies within the span.
  const double first = std::ceil(SpanHz->first / binWidth - 1e-9);
  // At a bin width of 10 Hz, 20:60 gives bins 2 to 6. The 1e-9 keeps a bin that lies right on an
  // edge when the division is off by a rounding error.
  const double last = std::floor(std::min(SpanHz->second / binWidth, 1e9) + 1e-9);
  const int a = static_cast<int>(std::clamp(first, 0.0, NyquistBin));
  const int b = static_cast<int>(std::clamp(last, 0.0, NyquistBin));
  // A span between two bins, such as 21:29 at 10 Hz, gives first 3 and last 2; the maximum makes
  // that bin 3 alone.
  return {a, std::max(a, b)};
}

ExportPlot::ExportPlot(const ExportSettings& settings, QString decimalSeparator)
    : settings_(settings),
      separator_(std::move(decimalSeparator)),
      trackBar_(1, 10, settings.Position) {}

void ExportPlot::Draw(const SampleRecord& record, const AnalysisPipeline& analysis) {
  // The window carries the track bar from one load to the next; here every
  // file starts where the program starts, so no file depends on another.
  if (!plot_) plot_.emplace(separator_);
  trackBar_.SetPosition(settings_.Position);
  const std::uint8_t code = record.TimebaseCode;
  const double bw = record.BinWidth();
  ViewSpan span = [&] {
    if (!settings_.SpanHz) return ViewSpan::OfBins(0, StandardStopBin, bw, PlotWidth, PlotHeight);
    const double start = std::clamp(settings_.SpanHz->first / bw, 0.0, NyquistBin);
    const double stop = std::clamp(settings_.SpanHz->second / bw, start, NyquistBin);
    // If both ends are cut to Nyquist the span would have no width, so the stop is kept slightly
    // above the start.
    return ViewSpan::OfBins(start, std::max(stop, start + 1e-9), bw, PlotWidth, PlotHeight);
  }();
  if (settings_.Level) {
    // The level axis as the window's view state puts it into its span.
    span.TopDb = settings_.Level->TopDb;
    span.BottomDb = settings_.Level->TopDb - DbGridRows * settings_.Level->DbPerDivision;
  }
  const SoundSpectrum& sound = analysis.Channel(AnalysedChannel::Ch1).Record();
  // A level without a span comes here too, with the standard bins as its span.
  if (settings_.Db && (settings_.SpanHz || settings_.Level)) {
    SpanDbGitter(*plot_, code, span, FineDbPerDivision);
    std::array<double, SoundBins> levels;
    for (int k = 0; k < SoundBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]);
    SpanDbGrafik(*plot_, span, levels, Channel1Color);
    DrawPlotNotice(*plot_, AboveSpanNotice(sound, span, bw, plot_->DecimalSeparator));
    FinishDbLabels(*plot_, settings_.Level.has_value());
  } else if (settings_.Db) {
    DbGitter(*plot_, code, FineDbPerDivision);
    std::array<double, TraceBins> levels;
    for (int k = 0; k < TraceBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]);
    DbGrafik(*plot_, levels, Channel1Color, FineDbPerDivision);
    DrawPlotNotice(*plot_, AboveBandNotice(sound, bw, plot_->DecimalSeparator));
    FinishDbLabels(*plot_);
  } else {
    Gitter(*plot_, code);
    Grafik(*plot_, 1, analysis.Linear(AnalysedChannel::Ch1), analysis.Linear(AnalysedChannel::Ch2),
           workData_, trackBar_, settings_.Aar);
  }
}

const QImage& ExportPlot::Image() const {
  // Static because a reference to it is returned.
  static const QImage none;
  return plot_ ? plot_->Image1.Image() : none;
}

}  // namespace kalvaro
