// What kalvaro-export does of the window's "Load" beside the analysis: the
// settings of the window's controls it runs with, and the plot "Load" draws of
// channel 1 (Gitter and Grafik), drawn from the analysis' results.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <utility>

#include "display/view_state.h"
#include "display/plot.h"
#include "display/track_bar.h"
#include "dsp/analyse.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/record.h"

namespace kalvaro {

// What the window's controls would hold: the three Setup options, "AAR" and
// the track bar position a file starts from. Defaults are those at start-up.
struct ExportSettings {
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
  // --level (with Db): the level axis, as the window's is zoomed and moved.
  // None: 0 dBFS at the top, 10 dB a row.
  std::optional<LevelRange> Level;
  // Levels in volts were asked for: the CSV holds the sound analysis' columns
  // with their dBV (and unit) columns, the measurements the fundamental in volts.
  bool Volts = false;
  bool SoundColumns() const { return Db || Window.has_value() || Volts; }
  WindowKind WindowOrHann() const { return Window.value_or(WindowKind::Hann); }
  // The bins of the chosen span (0..1024) at a bin width, for the CSV rows:
  // the plot's own 0..255 without --span.
  std::pair<int, int> SpanBins(double binWidth) const;
};

// One plot per thread; made at the first Draw, which needs a QGuiApplication
// (for the plot font). Each record is drawn from the same fresh state.
class ExportPlot {
 public:
  ExportPlot(const ExportSettings& settings, QString decimalSeparator);

  // Track bar back to the start position, then Gitter for the record's
  // timebase and Grafik of channel 1, as "Load" runs them, from the analysis
  // of the record: its linear spectrum in the linear view, its sound spectrum
  // in the dB view.
  void Draw(const SampleRecord& record, const AnalysisPipeline& analysis);
  // The plot after the last Draw; a null image before the first.
  const QImage& Image() const;
  // Where the amplitude regulation left the track bar.
  int Position() const { return trackBar_.Position(); }

 private:
  ExportSettings settings_;
  QString separator_;
  std::optional<Plot> plot_;
  TrackBarModel trackBar_;
  ComplexBuffer workData_{};
};

}  // namespace kalvaro
