#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

namespace kalvaro {
namespace {

constexpr int Nyquist = SoundBins - 1;  // bin 1024
constexpr int Harmonics = 10;           // the 2nd to the 10th
constexpr int SkirtBins = 4;            // bins each side just outside a lobe
// Owners of bins besides the fundamental (1) and harmonics (2..10).
constexpr std::uint8_t SecondTone = 11;
constexpr std::uint8_t FirstProduct = 20;
// How far (as a power ratio) a second tone's peak bin stands above the mean
// noise bin: the highest of 1024 bins of noise alone lies about 7 times above.
constexpr double TwoToneAboveNoise = 20;

// Power of bin k in the units of the figures: a tone's bins sum to A^2 / 2.
double BinPower(const SoundSpectrum& s, int k, double noiseBandwidth) {
  return s.Magnitude[k] * s.Magnitude[k] / (2 * noiseBandwidth);
}

bool IsPeak(const SoundSpectrum& s, int k) {
  const auto& m = s.Magnitude;
  return m[k] > 0 && m[k] >= m[k - 1] && (k == Nyquist || m[k] >= m[k + 1]);
}

SpectrumPeak PeakAt(const SoundSpectrum& s, int k, double binHz) {
  const RefinedPeak r = RefinePeak(s, k);
  return {r.Bin, r.Bin * binHz, Dbfs(r.Magnitude)};
}

// Strong content: see StrongContentAboveSpan.
bool Strong(double dbfs, double inSpanDbfs) {
  return dbfs >= AboveSpanStrongDbfs ||
         (dbfs >= AboveSpanFloorDbfs && dbfs >= inSpanDbfs - AboveSpanRelativeDb);
}

void Warn(Measurements& out, const MeasureWarning& w) {
  out.Warnings[out.WarningCount++] = w;
}

Figure Exact(double v) {
  return {Figure::Kind::Exact, v};
}

}  // namespace

bool TouchesRail(const SampleBlock& samples) {
  for (std::size_t i = 0; i < SampleCount; ++i)
    if (samples[i] == 0 || samples[i] == 255) return true;
  return false;
}

double QuantisationNoisePower() {
  return 1.0 / 12.0 / (FullScaleAmplitude * FullScaleAmplitude);
}

bool Measurements::Has(WarningKind kind) const {
  for (int i = 0; i < WarningCount; ++i)
    if (Warnings[i].Kind == kind) return true;
  return false;
}

double DcClearanceBins(WindowKind window) {
  // Found by sweeping tones from 1 to 10 bins at many phases: below these the
  // refined level or frequency of some tone errs by more than 0.1 dB or 0.05
  // bin. Under the rectangular window a tone off the grid leaks into every bin
  // anyway (its leakage warning says so); on the grid it reads right from the
  // second bin on.
  switch (window) {
    case WindowKind::Rectangular:
      return 1.5;
    case WindowKind::Hann:
      return 2.52;
    case WindowKind::FlatTop:
      return 3.8;
    case WindowKind::BlackmanHarris:
      break;
  }
  return 2.52;
}

namespace {

// Where a frequency (in bins) lands in 0..Nyquist after sampling: folded at
// multiples of the sample rate and mirrored at Nyquist.
double Folded(double bin) {
  double x = std::fmod(std::fabs(bin), double(SoundPoints));
  return x <= Nyquist ? x : SoundPoints - x;
}

// How far a leaking tone's frequency may be misread close to DC (the
// rectangular window's worst, 0.09 bin): a window is advised only where the
// tone stays clear of DC by that much more.
constexpr double DcMargin = 0.1;

// The window whose noise bandwidth is narrowest among those that take a tone
// offGrid bins off the grid, keep it clear of DC at f1 bins and keep tones
// `apart` bins apart out of each other's main lobes.
std::optional<WindowKind> BetterWindow(double f1, double offGrid,
                                       int apart = std::numeric_limits<int>::max()) {
  std::optional<WindowKind> better;
  double bandwidth = 1e9;
  for (WindowKind w : AllWindows) {
    const WindowInfo& candidate = InfoOf(w);
    if (candidate.LeakageToleranceBins >= offGrid && f1 >= DcClearanceBins(w) + DcMargin &&
        2 * candidate.MainLobeBins < apart && candidate.NoiseBandwidth < bandwidth) {
      better = w;
      bandwidth = candidate.NoiseBandwidth;
    }
  }
  return better;
}

}  // namespace

void Measure(const SoundSpectrum& s, double binHz, const MeasureOptions& options,
             Measurements& out) {
  out = Measurements{};
  out.Window = s.Window;
  out.BinHz = binHz;
  out.MaxHold = options.MaxHold;
  out.SpanBins = options.SpanBins;
  const bool clipped = options.Clipped;
  const WindowInfo& info = InfoOf(s.Window);
  const int lobe = info.MainLobeBins;
  const double enbw = info.NoiseBandwidth;
  const auto& m = s.Magnitude;
  const int first = lobe + 1;  // bins 0..lobe belong to DC

  if (clipped) Warn(out, {WarningKind::Clipping, 0, 0, 0, {}});

  // The local maxima above DC, in bin order.
  std::array<int, SoundBins> maxima;
  int maximaCount = 0;
  for (int k = first; k <= Nyquist; ++k)
    if (IsPeak(s, k)) maxima[maximaCount++] = k;

  // Strong content above the plot's span and in the top tenth below Nyquist.
  double inSpan = 0;
  for (int k = first; k < PlotBins; ++k) inSpan = std::max(inSpan, m[k]);
  if (const auto above = StrongContentAboveSpan(s))
    Warn(out, {WarningKind::AboveSpan, above->Bin, above->Bin * binHz, 0, {}});
  int top = -1;
  for (int i = 0; i < maximaCount; ++i) {
    const int k = maxima[i];
    if (k >= TopTenthBin && (top < 0 || m[k] > m[top])) top = k;
  }
  if (top >= 0 && Strong(Dbfs(m[top]), Dbfs(inSpan))) {
    const SpectrumPeak p = PeakAt(s, top, binHz);
    Warn(out, {WarningKind::NearNyquist, p.Bin, p.Hz, 0, {}});
  }

  // The fundamental: the highest bin above bin 0, DC's own bins included, so
  // that a tone close to DC is found where it is (and then said to be too close).
  int k1 = 1;
  for (int k = 1; k <= Nyquist; ++k)
    if (m[k] > m[k1]) k1 = k;
  const bool hasFundamental = m[k1] > 0;
  // Harmonic h's peak bin (0: not counted) and whether it folded from above Nyquist.
  std::array<int, Harmonics + 1> harmonicBin{};
  std::array<bool, Harmonics + 1> harmonicAliased{};
  if (hasFundamental) {
    out.HasFundamental = true;
    out.Fundamental = PeakAt(s, k1, binHz);
    const double f1 = out.Fundamental.Bin;
    for (int h = 2; h <= Harmonics; ++h) {
      const int centre = static_cast<int>(std::lround(Folded(h * f1)));
      if (centre < first || centre > Nyquist - 1) continue;
      int kh = centre;
      for (int k = std::max(first, centre - 1); k <= std::min(Nyquist - 1, centre + 1); ++k)
        if (m[k] > m[kh]) kh = k;
      harmonicBin[h] = kh;
      harmonicAliased[h] = h * f1 > Nyquist;
    }
  }

  // The peak table: the highest local maxima, none inside the main lobe of a
  // higher one, listed by refined level.
  std::array<int, 5> peaks{};
  for (int n = 0; n < 5; ++n) {
    int best = -1;
    for (int i = 0; i < maximaCount; ++i) {
      const int k = maxima[i];
      if (best >= 0 && m[k] <= m[best]) continue;
      bool shadowed = false;
      for (int i = 0; i < n; ++i) shadowed = shadowed || std::abs(peaks[i] - k) <= lobe;
      if (!shadowed) best = k;
    }
    if (best < 0) break;
    peaks[n] = best;
    out.PeakCount = n + 1;
  }
  for (int i = 0; i < out.PeakCount; ++i) {
    SpectrumPeak& p = out.Peaks[i];
    p = PeakAt(s, peaks[i], binHz);
    p.BeyondSpan = p.Bin > options.SpanBins;
    for (int h = 2; h <= Harmonics; ++h)
      p.Aliased = p.Aliased || (harmonicAliased[h] && std::abs(harmonicBin[h] - peaks[i]) <= 1);
  }
  std::stable_sort(out.Peaks.begin(), out.Peaks.begin() + out.PeakCount,
                   [](const SpectrumPeak& a, const SpectrumPeak& b) { return a.Dbfs > b.Dbfs; });
  if (!hasFundamental) return;

  const double f1 = out.Fundamental.Bin;
  const bool nearDc = f1 < DcClearanceBins(s.Window);
  const double offGrid = std::fabs(f1 - k1);
  if (nearDc) Warn(out, {WarningKind::NearDc, f1, out.Fundamental.Hz, offGrid, {}});

  // Which bins are whose: a tone's peak bin with `lobe` bins either side, each
  // bin to the first that claims it. The fundamental's reach into DC is its own.
  std::array<std::uint8_t, SoundBins> owner{};  // 0 noise, 1 fundamental, h harmonic h, ...
  int claimedBins = 0;
  const auto claim = [&](int centre, std::uint8_t who, int from) {
    double power = 0;
    claimedBins = 0;
    for (int k = std::max(from, centre - lobe); k <= std::min(Nyquist - 1, centre + lobe); ++k) {
      if (owner[k] != 0) continue;
      owner[k] = who;
      power += BinPower(s, k, enbw);
      ++claimedBins;
    }
    return power;
  };
  const double p1 = claim(k1, 1, 1);

  // A second tone: the highest local maximum outside the fundamental's bins
  // within TwoToneRangeDb of it, that the fundamental's own skirt does not
  // explain, and that is no harmonic of it nor it a harmonic of the other.
  int k2 = -1;
  SpectrumPeak second;
  {
    const double floor = m[k1] * std::pow(10, -TwoToneRangeDb / 20) * 0.9;
    for (int i = 0; i < maximaCount; ++i) {
      const int k = maxima[i];
      if (std::abs(k - k1) <= lobe || m[k] < floor || (k2 >= 0 && m[k] <= m[k2])) continue;
      const SpectrumPeak p = PeakAt(s, k, binHz);
      if (p.Dbfs < out.Fundamental.Dbfs - TwoToneRangeDb) continue;
      bool related = false;
      for (int h = 2; h <= Harmonics && !related; ++h)
        related = std::fabs(Folded(h * f1) - p.Bin) <= 1 || std::fabs(Folded(h * p.Bin) - f1) <= 1;
      if (related) continue;
      // The fundamental's skirt reaches m[k1] |W(k - f1)| there.
      const double skirt = out.Fundamental.Dbfs > -200
                               ? std::pow(10, out.Fundamental.Dbfs / 20) *
                                     WindowResponse(s.Window, k - f1)
                               : 0;
      if (m[k] < 2 * skirt) continue;
      k2 = k;
      second = p;
    }
    // Both stand well above the noise: the second tone's peak bin holds more
    // than TwoToneAboveNoise times the mean power of the bins that belong to
    // neither (noise alone has a few such maxima of comparable height).
    if (k2 >= 0) {
      double sum = 0;
      int bins = 0;
      for (int k = first; k < Nyquist; ++k) {
        if (owner[k] != 0 || std::abs(k - k2) <= lobe) continue;
        sum += BinPower(s, k, enbw);
        ++bins;
      }
      if (bins == 0 || BinPower(s, k2, enbw) < TwoToneAboveNoise * sum / bins) k2 = -1;
    }
  }

  double harmonics = 0;
  double p2 = 0;
  std::array<int, 4> productBins{};
  std::array<double, 4> productPower{};
  if (k2 >= 0) {
    out.TwoTones = true;
    p2 = claim(k2, SecondTone, first);
    const bool secondIsLower = second.Bin < f1;
    out.Tones[0] = secondIsLower ? second : out.Fundamental;
    out.Tones[1] = secondIsLower ? out.Fundamental : second;
    Warn(out, {WarningKind::TwoTones, out.Tones[0].Bin, out.Tones[0].Hz, 0, {}, out.Tones[1].Hz});
    const double lo = out.Tones[0].Bin;
    const double hi = out.Tones[1].Bin;
    static constexpr const char* Names[] = {"f2 - f1", "f1 + f2", "2f1 - f2", "2f2 - f1"};
    const double at[] = {hi - lo, hi + lo, 2 * lo - hi, 2 * hi - lo};
    for (int i = 0; i < 4; ++i) {
      ImdProduct& p = out.Products[i];
      p.Name = Names[i];
      p.Order = i < 2 ? 2 : 3;
      p.Bin = Folded(at[i]);
      p.Hz = p.Bin * binHz;
      const int centre = static_cast<int>(std::lround(p.Bin));
      if (centre < first || centre > Nyquist - 1) continue;
      int kp = centre;
      for (int k = std::max(first, centre - 1); k <= std::min(Nyquist - 1, centre + 1); ++k)
        if (m[k] > m[kp]) kp = k;
      productPower[i] = claim(kp, static_cast<std::uint8_t>(FirstProduct + i), first);
      productBins[i] = claimedBins;
    }
  } else {
    for (int h = 2; h <= Harmonics; ++h) {
      if (harmonicBin[h] == 0) continue;
      harmonics += claim(harmonicBin[h], static_cast<std::uint8_t>(h), first);
      ++out.HarmonicCount;
    }
  }

  // The noise: the mean power of the unclaimed bins between DC and Nyquist, over
  // the whole band (so the claimed bins count at the mean).
  double noiseSum = 0;
  int noiseBins = 0;
  int harmonicBins = 0;
  for (int k = first; k < Nyquist; ++k) {
    if (owner[k] == 0) {
      noiseSum += BinPower(s, k, enbw);
      ++noiseBins;
    }
    if (owner[k] > 1 && owner[k] <= Harmonics) ++harmonicBins;
  }
  double spur = 0;
  int spurBin = -1;
  for (int i = 0; i < maximaCount; ++i) {
    const int k = maxima[i];
    if (std::abs(k - k1) > lobe && m[k] > spur) {
      spur = m[k];
      spurBin = k;
    }
  }
  const double perBin = noiseBins > 0 ? noiseSum / noiseBins : 0;
  const double noise = perBin * (SoundPoints / 2);
  out.NoisePower = noise;

  // Leakage: the fundamental lies further off the grid than the window takes,
  // and its skirt shows: the bins just outside its lobe hold more than twice the
  // noise.
  double skirt = 0;
  int skirtBins = 0;
  for (int d = lobe + 1; d <= lobe + SkirtBins; ++d) {
    for (int k : {k1 - d, k1 + d}) {
      if (k < first || k >= Nyquist) continue;
      skirt += BinPower(s, k, enbw);
      ++skirtBins;
    }
  }
  if (!nearDc && offGrid > info.LeakageToleranceBins && skirtBins > 0 &&
      skirt > 2 * perBin * skirtBins)
    Warn(out, {WarningKind::Leakage, f1, out.Fundamental.Hz, offGrid, BetterWindow(f1, offGrid)});

  // What 8 bits resolve: the quantisation noise that falls into the same bins.
  const double q = QuantisationNoisePower();
  const double qPerBin = q / (SoundPoints / 2);
  const auto ratioDb = [](double num, double den) { return 10 * std::log10(num / den); };
  out.Valid = !clipped && !nearDc;

  // Harmonics lie f1 bins apart. Closer than two main lobes, each tone's bins
  // hold a share of its neighbour's that no division of the bins undoes, so
  // the figures that count the harmonics are not measured.
  const bool closeHarmonics = out.Valid && !out.TwoTones && harmonicBin[2] != 0 &&
                              !harmonicAliased[2] && std::abs(harmonicBin[2] - k1) <= 2 * lobe;
  if (closeHarmonics) {
    Warn(out, {WarningKind::CloseHarmonics, f1, out.Fundamental.Hz, f1,
               BetterWindow(f1, offGrid, std::abs(harmonicBin[2] - k1))});
  }

  if (out.TwoTones) {
    // In dBc of the stronger tone: the power of the product's bins less the
    // noise they hold on average. A product that does not stand above that
    // noise (or what 8 bits resolve there) reads as below it.
    const double strong = std::max(p1, p2);
    for (int i = 0; i < 4; ++i) {
      ImdProduct& p = out.Products[i];
      if (productBins[i] == 0) continue;
      const double net = productPower[i] - productBins[i] * perBin;
      const double floor = productBins[i] * std::max(perBin, qPerBin);
      p.Dbc = net < floor ? Figure{Figure::Kind::Below, ratioDb(floor, strong)}
                          : Exact(ratioDb(net, strong));
    }
    const auto stronger = [](const Figure& a, const Figure& b) {
      if (a.Is == Figure::Kind::None) return b;
      if (b.Is == Figure::Kind::None) return a;
      // An exact figure beats a bound; of two alike, the higher.
      if ((a.Is == Figure::Kind::Exact) != (b.Is == Figure::Kind::Exact))
        return a.Is == Figure::Kind::Exact ? a : b;
      return a.Value >= b.Value ? a : b;
    };
    out.Imd2Dbc = stronger(out.Products[0].Dbc, out.Products[1].Dbc);
    out.Imd3Dbc = stronger(out.Products[2].Dbc, out.Products[3].Dbc);
    const Figure na{Figure::Kind::NotApplicable, 0};
    out.ThdDb = out.ThdnDb = out.SnrDb = out.SinadDb = out.SfdrDb = out.EnobBits = na;
    return;
  }

  const auto below = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Below, ratioDb(floor, p1)}
                         : Exact(ratioDb(value, p1));
  };
  const auto above = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Above, ratioDb(p1, floor)}
                         : Exact(ratioDb(p1, value));
  };
  // The harmonics' bins hold noise as well, which Pn already counts (at the
  // mean over the whole band): they count net of it. Harmonics that do not
  // stand above the noise of their bins (or what 8 bits resolve there) give a
  // bound.
  const double netHarmonics = harmonics - harmonicBins * perBin;
  const double harmonicFloor = harmonicBins * std::max(perBin, qPerBin);
  out.ThdDb = harmonicBins == 0 ? Figure{}
              : netHarmonics < harmonicFloor
                  ? Figure{Figure::Kind::Below, ratioDb(harmonicFloor, p1)}
                  : Exact(ratioDb(netHarmonics, p1));
  out.ThdnDb = below(netHarmonics + noise, q);
  out.SnrDb = above(noise, q);
  out.SinadDb = above(netHarmonics + noise, q);
  // Referred to full scale: the fundamental's amplitude sqrt(2 P1) against 1.
  out.EnobBits = {out.SinadDb.Is, (out.SinadDb.Value - 1.76 - ratioDb(2 * p1, 1)) / 6.02};
  if (spurBin >= 0) {
    const double spurMagnitude = RefinePeak(s, spurBin).Magnitude;
    // A single bin of quantisation noise, as a magnitude.
    const double floor = std::sqrt(qPerBin * 2 * enbw);
    const double fundamental = std::pow(10, out.Fundamental.Dbfs / 20);
    out.SfdrDb = spurMagnitude < floor
                     ? Figure{Figure::Kind::Above, 20 * std::log10(fundamental / floor)}
                     : Exact(20 * std::log10(fundamental / spurMagnitude));
  }
  if (closeHarmonics) out.ThdDb = out.ThdnDb = out.SinadDb = out.EnobBits = Figure{};
  if (options.MaxHold) {
    const Figure undefined{Figure::Kind::NotDefined, 0};
    out.ThdnDb = out.SnrDb = out.SinadDb = out.EnobBits = undefined;
  }
}

double DbToPercent(double db) {
  return 100 * std::pow(10, db / 20);
}

const char* FigureName(FigureId id) {
  static constexpr const char* Names[] = {"THD", "THD+N", "SNR", "SINAD", "SFDR", "ENOB"};
  return Names[static_cast<int>(id)];
}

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

namespace {

std::string Printf(const char* format, double a, double b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Marks the English texts that Words may put in another language, for the
// tool that collects them (lupdate, told that it reads as QT_TRANSLATE_NOOP).
#define KALVARO_WORDS(context, text) text

// `english` in the language of `words`, the values put in for %1, %2, ...
std::string Say(const Words& words, const char* english,
                std::initializer_list<std::string> values = {}) {
  std::string text = words ? words(english) : std::string(english);
  int n = 0;
  for (const std::string& value : values) {
    const std::string mark = "%" + std::to_string(++n);
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

}  // namespace

std::string FormatHz(double hz, double binHz) {
  double unit = 1;
  const char* name = "Hz";
  if (std::fabs(hz) >= 1e6) {
    unit = 1e6;
    name = "MHz";
  } else if (std::fabs(hz) >= 1e3) {
    unit = 1e3;
    name = "kHz";
  }
  const double step = binHz / 10 / unit;
  const int digits = step >= 1 || step <= 0 ? 0 : std::min(6, int(std::ceil(-std::log10(step))));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f %s", digits, hz / unit, name);
  return buffer;
}

std::string FigureText(const Measurements& m, FigureId id, const Words& words) {
  const std::string name = FigureName(id);
  const Figure& f = FigureOf(m, id);
  if (f.Is == Figure::Kind::None) return name + " -";
  if (!m.Valid) return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 invalid"), {name});
  if (f.Is == Figure::Kind::NotApplicable)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 not applicable (two tones)"), {name});
  if (f.Is == Figure::Kind::NotDefined)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 not defined under max hold"), {name});
  const char* sign = f.Is == Figure::Kind::Below   ? " < "
                     : f.Is == Figure::Kind::Above ? " > "
                                                   : " ";
  if (id == FigureId::Enob)
    return name + sign +
           Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 bits"), {Printf("%.2f", f.Value)});
  if (id == FigureId::Thd || id == FigureId::Thdn) {
    if (f.Is == Figure::Kind::Exact)
      return name + sign + Printf("%.3g %% (%.1f dB)", DbToPercent(f.Value), f.Value);
    return name + sign + Printf("%.2g %%", DbToPercent(f.Value));
  }
  return name + sign + Printf("%.1f dB", f.Value);
}

std::string FigureNote(const Measurements& m, FigureId id, const Words& words) {
  if (FigureOf(m, id).Is != Figure::Kind::None) return {};
  if (m.Has(WarningKind::CloseHarmonics) &&
      (id == FigureId::Thd || id == FigureId::Thdn || id == FigureId::Sinad || id == FigureId::Enob))
    return Say(words, KALVARO_WORDS("kalvaro::Figures",
                                    "the harmonics lie within this window's main lobes of each "
                                    "other"));
  if (id == FigureId::Thd)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "no harmonic 2..10 clear of the "
                                                        "fundamental, DC and Nyquist to measure"));
  if (id == FigureId::Sfdr)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "no other peak above DC"));
  return {};
}

std::string WarningText(const MeasureWarning& w, double binHz, const Words& words) {
  switch (w.Kind) {
    case WarningKind::Clipping:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "clipping: the record touches 0 or 255; all figures invalid"));
    case WarningKind::Leakage:
      return Say(
          words,
          KALVARO_WORDS("kalvaro::Figures",
                        "leakage: the fundamental at %1 lies %2 bins off the grid; %3"),
          {FormatHz(w.Hz, binHz), Printf("%.2f", w.OffGridBins),
           w.Better ? Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 would help"),
                          {Say(words, InfoOf(*w.Better).Caption)})
                    : Say(words, KALVARO_WORDS("kalvaro::Figures",
                                               "no window that takes this offset keeps it clear "
                                               "of DC; a slower timebase (more periods in the "
                                               "record) would help"))});
    case WarningKind::AboveSpan:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures", "strong content above the plot's span at %1"),
                 {FormatHz(w.Hz, binHz)});
    case WarningKind::NearNyquist:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "content near the Nyquist frequency at %1: possible aliasing"),
                 {FormatHz(w.Hz, binHz)});
    case WarningKind::NearDc:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "near DC: the fundamental at %1 lies %2 bins from DC, where this "
                               "window mixes it with DC; all figures invalid; a slower timebase "
                               "(more periods in the record) would help"),
                 {FormatHz(w.Hz, binHz), Printf("%.2f", w.Bin)});
    case WarningKind::CloseHarmonics:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "close harmonics: the harmonics of the fundamental at %1 lie %2 "
                               "bins apart, within this window's main lobes of each other; THD, "
                               "THD+N, SINAD and ENOB not measured; %3"),
                 {FormatHz(w.Hz, binHz), Printf("%.2f", w.OffGridBins),
                  w.Better ? Say(words,
                                 KALVARO_WORDS("kalvaro::Figures",
                                               "%1 or a slower timebase (more periods in the "
                                               "record) would help"),
                                 {Say(words, InfoOf(*w.Better).Caption)})
                           : Say(words, KALVARO_WORDS("kalvaro::Figures",
                                                      "a slower timebase (more periods in the "
                                                      "record) would help"))});
    case WarningKind::TwoTones:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "two tones: %1 and %2 within %3 dB; single-tone figures not "
                               "applicable, intermodulation shown"),
                 {FormatHz(w.Hz, binHz), FormatHz(w.Hz2, binHz), Printf("%.0f", TwoToneRangeDb)});
  }
  return {};
}

FigureHistory::FigureHistory(int records) : Records_(std::clamp(records, 1, MaxRecords)) {}

void FigureHistory::Clear() {
  Count_.fill(0);
  Next_.fill(0);
  SameRun_.fill(0);
}

void FigureHistory::Add(const Measurements& m, bool sameRecord) {
  if (!m.Valid) return;
  for (FigureId id : AllFigures) {
    const Figure& f = FigureOf(m, id);
    if (f.Is != Figure::Kind::Exact) continue;
    const int i = static_cast<int>(id);
    Values_[i][Next_[i]] = f.Value;
    Next_[i] = (Next_[i] + 1) % Records_;
    Count_[i] = std::min(Count_[i] + 1, Records_);
    // The same record has the same figures, so the one before was kept too.
    SameRun_[i] = sameRecord ? std::min(SameRun_[i] + 1, Records_) : 1;
  }
}

FigureHistory::Spread FigureHistory::Of(FigureId id) const {
  const int i = static_cast<int>(id);
  Spread s;
  s.Count = Count_[i];
  if (s.Count == 0) return s;
  double sum = 0;
  for (int r = 0; r < s.Count; ++r) sum += Values_[i][r];
  s.Mean = sum / s.Count;
  if (s.Count < 2) return s;
  s.Identical = SameRun_[i] >= s.Count;
  double squares = 0;
  for (int r = 0; r < s.Count; ++r) squares += (Values_[i][r] - s.Mean) * (Values_[i][r] - s.Mean);
  const double deviation = std::sqrt(squares / (s.Count - 1));
  s.HalfWidth = StudentT95(s.Count - 1) * deviation / std::sqrt(static_cast<double>(s.Count));
  return s;
}

double StudentT95(int df) {
  static constexpr double Table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                     2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                     2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                     2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return 0;
  if (df <= 30) return Table[df - 1];
  return 1.95996 + 2.5 / df;  // within 0.002 of the quantile from 31 on
}

std::string SpreadText(const FigureHistory::Spread& s, FigureId id, const Words& words) {
  if (s.Count < 2) return Say(words, KALVARO_WORDS("kalvaro::Figures", "single record"));
  if (s.Identical)
    return Say(words,
               KALVARO_WORDS("kalvaro::Figures", "records identical: no spread to estimate"));
  return (id == FigureId::Enob ? "+/- " + Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 bits"),
                                              {Printf("%.2f", s.HalfWidth)})
                               : Printf("+/- %.2f dB", s.HalfWidth)) +
         " " +
         Say(words, KALVARO_WORDS("kalvaro::Figures", "(%1 records)"), {std::to_string(s.Count)});
}

std::string MeasurementsReport(const std::string& channel, const Measurements& m,
                               const FigureHistory& history, const Words& words) {
  std::string out = channel;
  if (!m.Valid) {
    out += m.Has(WarningKind::Clipping)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": INVALID (clipping)"))
           : m.Has(WarningKind::NearDc)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": INVALID (near DC)"))
               : Say(words, KALVARO_WORDS("kalvaro::Figures", ": no figures"));
  }
  out += "\n";
  for (int i = 0; i < m.WarningCount; ++i)
    out += Say(words, KALVARO_WORDS("kalvaro::Figures", "warning: %1"),
               {WarningText(m.Warnings[i], m.BinHz, words)}) +
           "\n";
  if (!m.HasFundamental) return out;
  out += Say(words, KALVARO_WORDS("kalvaro::Figures", "fundamental %1"),
             {FormatHz(m.Fundamental.Hz, m.BinHz)}) +
         Printf(", %.2f dBFS", m.Fundamental.Dbfs) + "\n";
  if (m.TwoTones) {
    for (const SpectrumPeak& t : m.Tones)
      out += Say(words, KALVARO_WORDS("kalvaro::Figures", "tone %1"), {FormatHz(t.Hz, m.BinHz)}) +
             Printf(", %.2f dBFS", t.Dbfs) + "\n";
    for (const ImdProduct& p : m.Products) {
      out += "IMD" + std::to_string(p.Order) + " " + p.Name + " (" + FormatHz(p.Hz, m.BinHz) + ") ";
      if (p.Dbc.Is == Figure::Kind::None)
        out += Say(words, KALVARO_WORDS("kalvaro::Figures", "- (falls on DC, Nyquist or a tone)"));
      else if (!m.Valid)
        out += Say(words, KALVARO_WORDS("kalvaro::Figures", "invalid"));
      else
        out += (p.Dbc.Is == Figure::Kind::Below ? "< " : "") + Printf("%.1f dBc", p.Dbc.Value);
      out += "\n";
    }
  }
  for (FigureId id : AllFigures) {
    out += FigureText(m, id, words);
    if (const std::string note = FigureNote(m, id, words); !note.empty()) out += " (" + note + ")";
    if (m.Valid && FigureOf(m, id).Is == Figure::Kind::Exact) {
      const FigureHistory::Spread s = history.Of(id);
      if (s.Count >= 2)
        out += "\n    " +
               Say(words, KALVARO_WORDS("kalvaro::Figures", "mean %1"),
                   {id == FigureId::Enob
                        ? Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 bits"),
                              {Printf("%.2f", s.Mean)})
                        : Printf("%.1f dB", s.Mean)}) +
               ", " + SpreadText(s, id, words);
      else
        out += ", " + Say(words, KALVARO_WORDS("kalvaro::Figures", "single record"));
    }
    out += "\n";
  }
  out += Say(words, KALVARO_WORDS("kalvaro::Figures", "peaks:")) + "\n";
  for (int p = 0; p < m.PeakCount; ++p) {
    const SpectrumPeak& peak = m.Peaks[p];
    out += "  " + FormatHz(peak.Hz, m.BinHz) + Printf("  %.2f dBFS", peak.Dbfs);
    if (peak.Aliased) out += " (" + Say(words, KALVARO_WORDS("kalvaro::Figures", "aliased")) + ")";
    if (peak.BeyondSpan)
      out += " (" + Say(words, KALVARO_WORDS("kalvaro::Figures", "beyond the plotted span")) + ")";
    out += "\n";
  }
  return out;
}

const char* AverageCaption(AverageMode mode) {
  static constexpr const char* Captions[] = {"Off",       "Linear 4",    "Linear 16",
                                             "Linear 64", "Exponential", "Max hold"};
  return Captions[static_cast<int>(mode)];
}

namespace {

int RingSize(AverageMode mode) {
  switch (mode) {
    case AverageMode::Linear4:
      return 4;
    case AverageMode::Linear16:
      return 16;
    case AverageMode::Linear64:
      return 64;
    default:
      return 0;
  }
}

}  // namespace

SpectrumAverager::SpectrumAverager() = default;

void SpectrumAverager::SetMode(AverageMode mode) {
  Mode_ = mode;
  // The records of a linear mode are kept from its choice on, not per record.
  const std::size_t ring = static_cast<std::size_t>(RingSize(mode));
  if (Ring_.size() < ring) {
    Ring_.resize(ring);
    RingClipped_.resize(ring);
  }
  Clear();
}

void SpectrumAverager::Clear() {
  Added_ = 0;
  Clipped_ = false;
  Sum_.fill(0);
}

int SpectrumAverager::Count() const {
  const int ring = RingSize(Mode_);
  if (Mode_ == AverageMode::Off) return std::min(Added_, 1);
  return ring > 0 ? std::min(Added_, ring) : Added_;
}

void SpectrumAverager::Add(const SoundSpectrum& record, bool clipped, SoundSpectrum& out) {
  if (Added_ > 0 && record.Window != Window_) Clear();
  Window_ = record.Window;
  out.Window = record.Window;
  out.Mean = record.Mean;
  const auto& m = record.Magnitude;
  const int ring = RingSize(Mode_);
  switch (Mode_) {
    case AverageMode::Off:
      Clipped_ = clipped;
      out.Magnitude = m;
      break;
    case AverageMode::Exponential: {
      const double weight = 1.0 / std::min(Added_ + 1, ExponentialRecords);
      for (int k = 0; k < SoundBins; ++k) {
        Sum_[k] += weight * (m[k] * m[k] - Sum_[k]);
        out.Magnitude[k] = std::sqrt(Sum_[k]);
      }
      Clipped_ |= clipped;
      break;
    }
    case AverageMode::MaxHold:
      for (int k = 0; k < SoundBins; ++k) {
        Sum_[k] = Added_ == 0 ? m[k] : std::max(Sum_[k], m[k]);
        out.Magnitude[k] = Sum_[k];
      }
      Clipped_ |= clipped;
      break;
    default: {
      const int slot = Added_ % ring;
      auto& squares = Ring_[slot];
      const bool full = Added_ >= ring;
      for (int k = 0; k < SoundBins; ++k) {
        const double v = m[k] * m[k];
        if (full) Sum_[k] -= squares[k];
        squares[k] = v;
        Sum_[k] += v;
      }
      RingClipped_[slot] = clipped;
      // Once per turn of the ring the sums are formed afresh, so that rounding
      // cannot build up over a long run.
      if (slot == ring - 1) {
        Sum_.fill(0);
        for (int r = 0; r < ring; ++r)
          for (int k = 0; k < SoundBins; ++k) Sum_[k] += Ring_[r][k];
      }
      const int held = std::min(Added_ + 1, ring);
      Clipped_ = false;
      for (int r = 0; r < held; ++r) Clipped_ = Clipped_ || RingClipped_[r];
      for (int k = 0; k < SoundBins; ++k)
        out.Magnitude[k] = std::sqrt(std::max(0.0, Sum_[k]) / held);
      break;
    }
  }
  ++Added_;
}

}  // namespace kalvaro
