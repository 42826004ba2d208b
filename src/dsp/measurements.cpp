/*
 * Takes one sound spectrum to a full set of distortion and noise figures. Measure is the way in:
 * it fills a Work with the power of each bin, finds the tones, lets each claim its bins, and forms
 * the figures from what was claimed and what was left. The steps share the Work and the result and
 * build on each other, so their order matters. The small functions after it give the figures'
 * names and values to the code that prints them.
 */
#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/measure_work.h"

namespace kalvaro {

bool TouchesRail(const SampleBlock& samples) {
  // Eight samples at a time: a word has a byte of 0 where (v - 0x01..01) & ~v
  // sets that byte's top bit, and a byte of 255 where ~v has a byte of 0.
  constexpr std::uint64_t Ones = 0x0101010101010101ull;
  constexpr std::uint64_t Tops = 0x8080808080808080ull;
  std::uint64_t found = 0;
  // SampleCount must be a multiple of 8, or the last copy would read past the block. memcpy keeps
  // the read free of alignment rules.
  for (std::size_t i = 0; i < SampleCount; i += 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, samples.data() + i, 8);
    // A byte of 0x00 gives 0xFF & 0xFF, top bit set; 0x80 gives 0x7F & 0x7F, top bit clear. A
    // borrow into the next byte starts only at a byte that is itself a hit, so it cannot raise a
    // false alarm.
    found |= ((v - Ones) & ~v) | ((~v - Ones) & v);
  }
  return (found & Tops) != 0;
}

WindowKind FigureWindow(WindowKind shown) {
  // Half a bin is the furthest a tone can lie from its nearest bin, so a window that tolerates
  // this suits any tone.
  return InfoOf(shown).LeakageToleranceBins >= 0.5 ? shown : WindowKind::BlackmanHarris;
}

double QuantisationNoisePower() {
  return 1.0 / 12.0 / (FullScaleAmplitude * FullScaleAmplitude);
}

bool Measurements::Has(WarningKind kind) const {
  for (int i = 0; i < WarningCount; ++i)
    if (Warnings[i].Kind == kind) return true;
  return false;
}

namespace measure {

Work::Work(const SoundSpectrum& spectrum, double binHz, const MeasureOptions& options)
    : S(spectrum),
      M(spectrum.Magnitude),
      BinHz(binHz),
      Options(options),
      Info(InfoOf(spectrum.Window)),
      Lobe(Info.MainLobeBins),
      Enbw(Info.NoiseBandwidth),
      First(Lobe + 1) {
  // A sine of amplitude A has power A^2 / 2, and the window spreads it over several bins, whose
  // squares sum to Enbw times too much. Dividing by both makes a full-scale tone sum to 1/2.
  const double perSquare = 1 / (2 * Enbw);
  for (int k = 0; k < SoundBins; ++k) P[k] = M[k] * M[k] * perSquare;
}

// Sums only bins that are still free, so no power counts twice; `who` must not be 0, which marks a
// free bin. ClaimedBins holds the count of the latest call only.
double Work::Claim(int centre, std::uint8_t who, int from) {
  double power = 0;
  ClaimedBins = 0;
  for (int k = std::max(from, centre - Lobe); k <= std::min(Nyquist - 1, centre + Lobe); ++k) {
    if (Owner[k] != 0) continue;
    Owner[k] = who;
    power += P[k];
    ++ClaimedBins;
  }
  return power;
}

double Folded(double bin) {
  // Aliases repeat every SoundPoints bins and mirror at Nyquist: SoundPoints + 5 and SoundPoints -
  // 5 both land on 5.
  double x = std::fmod(std::fabs(bin), double(SoundPoints));
  return x <= Nyquist ? x : SoundPoints - x;
}

SpectrumPeak PeakAt(const SoundSpectrum& s, int k, double binHz) {
  const RefinedPeak r = RefinePeak(s, k);
  return {r.Bin, r.Bin * binHz, Dbfs(r.Magnitude)};
}

}  // namespace measure

void Measure(const SoundSpectrum& s, double binHz, const MeasureOptions& options,
             Measurements& out) {
  using namespace measure;
  out = Measurements{};
  out.Window = s.Window;
  out.BinHz = binHz;
  out.MaxHold = options.MaxHold;
  out.SpanBins = options.SpanBins;
  Work w(s, binHz, options);

  if (options.Clipped) Warn(out, {WarningKind::Clipping, 0, 0, 0, {}});
  FindMaxima(w);
  WarnContentAboveSpan(w, out);
  FindFundamental(w, out);
  // Both flags must fall together: one steers the steps below, the other is what callers see.
  if (w.HasFundamental && !FindsTone(w, out)) w.HasFundamental = out.HasFundamental = false;
  if (w.HasFundamental) PlaceHarmonics(w, out);
  FillPeakTable(w, out);
  // The peak table is filled by now; Valid stays false.
  if (!w.HasFundamental) return;

  CheckNearDc(w, out);
  // Which bins are whose: a tone's peak bin with `lobe` bins either side, each
  // bin to the first that claims it. The fundamental's reach into DC is its own.
  w.P1 = w.Claim(w.K1, 1, 1);
  FindSecondTone(w, out);
  if (w.K2 >= 0)
    ClaimTwoTones(w, out);
  else
    ClaimHarmonics(w, out);
  MeasureNoise(w, out);
  WarnLeakage(w, out);
  out.Valid = !options.Clipped && !w.NearDc && !w.AtNyquist;
  const bool closeHarmonics = CheckCloseHarmonics(w, out);

  if (out.TwoTones) {
    TwoToneFigures(w, out);
    return;
  }
  out.ThdDb = Thd(w);
  NoiseFigures(w, out);
  // This goes before the max-hold step, which turns three of these from missing into "not
  // defined"; THD stays missing.
  if (closeHarmonics) out.ThdDb = out.ThdnDb = out.SinadDb = out.EnobBits = Figure{};
  if (options.MaxHold) {
    const Figure undefined{Figure::Kind::NotDefined, 0};
    out.ThdnDb = out.SnrDb = out.SinadDb = out.EnobBits = undefined;
  }
  WithholdFoldedHarmonic(w, out);
}

double DbToPercent(double db) {
  return 100 * std::pow(10, db / 20);
}

const char* FigureName(FigureId id) {
  // Indexed by the value of FigureId, so the order must match the enum.
  static constexpr const char* Names[] = {"THD", "THD+N", "SNR", "SINAD", "SFDR", "ENOB"};
  return Names[static_cast<int>(id)];
}

// The reference points into `m` and lives no longer than it does.
const Figure& FigureOf(const Measurements& m, FigureId id) {
  switch (id) {
    case FigureId::Thd:
      return m.ThdDb;
    case FigureId::Thdn:
      return m.ThdnDb;
    case FigureId::Snr:
      return m.SnrDb;
    case FigureId::Sinad:
      return m.SinadDb;
    case FigureId::Sfdr:
      return m.SfdrDb;
    case FigureId::Enob:
      break;
  }
  return m.EnobBits;
}

}  // namespace kalvaro
