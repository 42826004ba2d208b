// The spectrum trace of one channel, scaled by the track bar's amplitude
// factor, with the automatic amplitude regulation ("AAR") that moves it.
#pragma once

#include <cstdint>

#include "display/plot.h"
#include "display/track_bar.h"
#include "kalvaro/types.h"

namespace kalvaro {

// Bins drawn: the lower half of the 512-point transform.
inline constexpr int TraceBins = 256;

// 2^(Max - Position - 10): an exact power of two.
double AmplitudeFactor(const TrackBar& trackBar);

// re * factor truncated toward zero, saturated to the 32-bit range (NaN gives 0).
std::int32_t BinValue(double re, double factor);

// Copies the channel's spectrum (1: spectrum1, 2: spectrum2) into workData,
// sets plot.TraceColor, regulates the amplitude when aar is set and draws
// the trace over the plot. Any other channel draws nothing. Returns the
// factor the bins were drawn with (BinValue), 0 when nothing was drawn.
double Grafik(Plot& plot, int channel, const ComplexBuffer& spectrum1, const ComplexBuffer& spectrum2,
              ComplexBuffer& workData, TrackBar& trackBar, bool aar);

}  // namespace kalvaro
