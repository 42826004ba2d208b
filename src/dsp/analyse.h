// Sample preparation: turns one channel's raw record into 512 conditioned complex
// points, transforms them and stores the result as that channel's spectrum.
#pragma once

#include "dsp/fft_engine.h"
#include "kalvaro/types.h"

namespace kalvaro {

// Points built from one record; each pairs samples 4i + 1 (real) and 4i (imaginary).
inline constexpr int AnalysePoints = 512;

// The three conditioning switches of the Setup menu, at their start-up defaults.
struct AnalyseOptions {
  bool InputAVR = true;   // "Input-AVR": scale so that the largest |re| + |im| is 100
  bool HighPass = false;  // "high pass filter": difference of neighbouring points
  bool RemoveDC = true;   // "remove DC": subtract the mean of each part
};

// Scales points 0..511 so that the largest |re| + |im| becomes 100; all-zero
// points stay as they are.
void normal(ComplexBuffer& WorkData);

// Points 0..511 of WorkData from the samples, centred on zero; points 512.. are
// left alone.
void SamplesToPoints(const SampleBlock& samples, ComplexBuffer& WorkData);

// Conditions points 0..511 as the options say, always in the order normalisation,
// high-pass, DC removal.
void ConditionPoints(const AnalyseOptions& options, ComplexBuffer& WorkData);

// The analysis of one channel: SamplesToPoints and ConditionPoints in the engine's
// WorkData, truFFT(FFTorder), then all 2048 points of WorkData into spectrum.
// The engine's tables must have been built for FFTorder (truFFT aborts if not).
void Analyse(FftEngine& engine, const SampleBlock& samples, const AnalyseOptions& options,
             ComplexBuffer& spectrum);

// The difference of "CH1 - 2": spectrum1 with the real parts of entries
// 0..511 reduced by those of spectrum2 (signed, unlimited); every other part as
// spectrum1 holds it. The two spectra stay as they are.
void Difference(const ComplexBuffer& spectrum1, const ComplexBuffer& spectrum2,
                ComplexBuffer& difference);

}  // namespace kalvaro
