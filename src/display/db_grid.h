// The plot in decibels: the frequency grid of Gitter, its six rows standing
// for 10 or 20 dB each below 0 dBFS at the top edge, level labels at the
// horizontal lines, and traces of levels on that one scale.
#pragma once

#include <cstdint>
#include <span>

#include "display/plot.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {

// The text of a level on the level axis: "-20 dBFS".
QString LevelAxisText(double dbfs);

// The levels that can be chosen per grid row.
inline constexpr int FineDbPerDivision = 10;
inline constexpr int CoarseDbPerDivision = 20;

// The row of a level in dBFS: 0 dBFS at the top edge of the six grid rows,
// -6 * dbPerDivision on the bottom line (Height - 2), the nearest row (a tie
// to the even one). Levels below the bottom lie on the bottom line, levels
// above the top on row 0: the trace never leaves the picture.
int DbRow(double dbfs, int dbPerDivision, int height);

// Gitter, then a level label ("-10 dBFS") just above the right end of each
// horizontal line.
void DbGitter(Plot& plot, std::uint8_t timebaseCode, int dbPerDivision);

// The level labels of DbGitter over a picture whose grid is drawn.
void DrawLevelLabels(Plot& plot, int dbPerDivision);
// The same for a level axis with `topDb` at the top edge: each line's label
// names its own level.
void DrawLevelLabels(Plot& plot, double topDb, int dbPerDivision);
// The same for a linear axis from the magnitude `top` (of full scale) at the
// top edge to `bottom` on the bottom line: each label names its line's level.
void DrawLinearLevelLabels(Plot& plot, double top, double bottom);

// The trace of levels[k] (dBFS) at column 2k, for the bins the plot shows
// (at most 256), in `colour`, over the picture.
void DbGrafik(Plot& plot, std::span<const double> levels, TColor colour, int dbPerDivision);

// The notice of strong content above the displayed band in a sound
// spectrum: "above the band: 40 kHz -2.1 dBFS", or empty when there is none.
// `level` names the level in the unit chosen (empty: dBFS).
QString AboveBandNotice(const SoundSpectrum& spectrum, double binWidth,
                        const QString& decimalSeparator,
                        const std::function<QString(double dbfs)>& level = {});

// Writes a notice into the picture (under the markers) at its bottom left,
// just above the bottom line.
void DrawPlotNotice(Plot& plot, const QString& text);

// A level label's text: the plot's LevelText, or LevelAxisText ("-10 dBFS").
QString PlotLevelText(const Plot& plot, double dbfs);

// A level as the labels show it: "-12.3 dBFS" (one decimal, the plot's
// decimal separator; "-inf dBFS" below -199).
QString DbfsText(double dbfs, const QString& decimalSeparator);

}  // namespace kalvaro
