// Drawing one picture of the plot over its scales (ViewSpan, span_scale.h):
// the columns a bin falls in, the frequency grid and its step, the dB grid,
// the traces over any span and the notices of content beyond it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "display/canvas.h"
#include "display/span_scale.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {

struct Plot;

// The bins (of `binWidth` Hz) drawn in column x, the bins whose nearest
// column it is: first..last, an empty range (first > last) when the column
// lies between two bins.
struct BinRange {
  int First = 0;
  int Last = -1;
};
BinRange BinsOfColumn(const ViewSpan& span, int column, double binWidth);

// True when the span is the plot's own: from 0 to bin 256 on 513 x 300 pixels,
// where everything is drawn exactly as the plot always was.
bool IsStandardPicture(const ViewSpan& span, double binWidth);

// The frequency grid step for a span: the smallest of 1, 2, 5 times a power
// of ten whose lines lie far enough apart for their labels (drawn 5 pixels
// right of each line in the canvas' font) never to meet.
double SpanGridStep(const ViewSpan& span, const Canvas& canvas, const QString& decimalSeparator);

// Clears the picture, sets plot.BinWidth from the code and draws the
// frequency grid of the span with its labels and the six horizontal lines.
// On the plot's own span and size this is Gitter exactly.
void SpanGitter(Plot& plot, std::uint8_t timebaseCode, const ViewSpan& span);

// The dB view's grid: SpanGitter with a level label above the right end of
// each horizontal line, as DbGitter draws them, naming the span's own levels
// (TopDb at the top edge, BottomDb on the bottom line).
void SpanDbGitter(Plot& plot, std::uint8_t timebaseCode, const ViewSpan& span,
                  int dbPerDivision);

// The trace of levels[k] (dBFS of bin k) over the span: where a column holds
// several bins it draws from their lowest to their highest level, so no peak
// is lost; on the plot's own span it is DbGrafik's polyline. Dashed draws
// every other stretch of 4 pixels (a stored reference). A trace of other bins
// than the plot's gives their width (`binWidth`, 0: the plot's) and the bin
// of levels[0].
void SpanDbGrafik(Plot& plot, const ViewSpan& span, std::span<const double> levels,
                  TColor colour, bool dashed = false, double binWidth = 0, int firstBin = 0);

// The dB view's labels over the traces it holds now: on a span or size other
// than the plot's own, or on a level axis moved from the automatic one
// (`levelMoved`), the level labels of DrawLevelLabelsOnTop, then every label
// of the picture written again, so that no trace runs through one.
void FinishDbLabels(Plot& plot, bool levelMoved = false);

// Labels that must stay readable over the traces: "0 dBFS" at the top right
// and the bottom line's label drawn again over whatever the traces left.
void DrawLevelLabelsOnTop(Plot& plot, const ViewSpan& span);

}  // namespace kalvaro

namespace kalvaro {

// The notice of strong content above the span shown (nothing when the span
// reaches Nyquist): the strongest local maximum above it that reaches
// AboveSpanStrongDbfs, or lies above AboveSpanFloorDbfs within
// AboveSpanRelativeDb of the highest bin inside the span. On the plot's own
// span this is AboveBandNotice.
// `level` names the level in the unit chosen (empty: dBFS).
QString AboveSpanNotice(const SoundSpectrum& spectrum, const ViewSpan& span,
                        double binWidth, const QString& decimalSeparator,
                        const std::function<QString(double dbfs)>& level = {});

}  // namespace kalvaro

namespace kalvaro {

// The linear view's notice of strong content above its band, which its
// analysis folds back into the band: AboveBandNotice and where the content
// shows ("above the band: 40 kHz -2.0 dBFS, drawn at 10 kHz"); empty when there
// is none.
QString FoldedContentNotice(const SoundSpectrum& spectrum, double binWidth,
                            const QString& decimalSeparator,
                            const std::function<QString(double dbfs)>& level = {});

}  // namespace kalvaro
