#include "dsp/analyse.h"

#include <cmath>

namespace kalvaro {

void normal(ComplexBuffer& WorkData) {
  double max = 0.0;
  for (int i = 0; i < AnalysePoints; ++i) {
    const double v = std::fabs(WorkData[i].re) + std::fabs(WorkData[i].im);
    if (v > max) max = v;
  }
  const double factor = max == 0.0 ? 1.0 : 100.0 / max;
  for (int i = 0; i < AnalysePoints; ++i) {
    WorkData[i].re *= factor;
    WorkData[i].im *= factor;
  }
}

void SamplesToPoints(const SampleBlock& samples, ComplexBuffer& WorkData) {
  // The later sample of each pair is the real part; samples 4i + 2 and 4i + 3 are
  // not used.
  for (int i = 0; i < AnalysePoints; ++i) {
    WorkData[i].im = static_cast<double>(samples[4 * i] - 128);
    WorkData[i].re = static_cast<double>(samples[4 * i + 1] - 128);
  }
}

void ConditionPoints(const AnalyseOptions& options, ComplexBuffer& WorkData) {
  if (options.InputAVR) normal(WorkData);
  if (options.HighPass) {
    for (int i = 0; i < AnalysePoints - 1; ++i) {
      WorkData[i].re -= WorkData[i + 1].re;
      WorkData[i].im -= WorkData[i + 1].im;
    }
    WorkData[AnalysePoints - 1] = WorkData[AnalysePoints - 2];
  }
  if (options.RemoveDC) {
    double sumRe = 0.0;
    double sumIm = 0.0;
    for (int i = 0; i < AnalysePoints; ++i) {
      sumRe += WorkData[i].re;
      sumIm += WorkData[i].im;
    }
    const double meanRe = sumRe / AnalysePoints;
    const double meanIm = sumIm / AnalysePoints;
    for (int i = 0; i < AnalysePoints; ++i) {
      WorkData[i].re -= meanRe;
      WorkData[i].im -= meanIm;
    }
  }
}

void Analyse(FftEngine& engine, const SampleBlock& samples, const AnalyseOptions& options,
             ComplexBuffer& spectrum) {
  // The samples are read straight from the caller's block: nothing written here
  // can change them, so a private copy would show no difference.
  SamplesToPoints(samples, engine.WorkData);
  ConditionPoints(options, engine.WorkData);
  engine.truFFT(FFTorder);
  spectrum = engine.WorkData;
}

void Difference(const ComplexBuffer& spectrum1, const ComplexBuffer& spectrum2,
                ComplexBuffer& difference) {
  difference = spectrum1;
  for (std::size_t i = 0; i < std::size_t{AnalysePoints}; ++i) difference[i].re -= spectrum2[i].re;
}

}  // namespace kalvaro
