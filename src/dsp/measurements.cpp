#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kalvaro {
namespace {

constexpr int Nyquist = SoundBins - 1;  // bin 1024
constexpr int Harmonics = 10;           // the 2nd to the 10th
constexpr int SkirtBins = 4;            // bins each side just outside a lobe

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

void Measure(const SoundSpectrum& s, double binHz, bool clipped, Measurements& out) {
  out = Measurements{};
  out.Window = s.Window;
  out.BinHz = binHz;
  const WindowInfo& info = InfoOf(s.Window);
  const int lobe = info.MainLobeBins;
  const double enbw = info.NoiseBandwidth;
  const auto& m = s.Magnitude;
  const int first = lobe + 1;  // bins 0..lobe belong to DC

  if (clipped) Warn(out, {WarningKind::Clipping, 0, 0, 0, s.Window});

  // The peak table: the highest local maxima, none inside the main lobe of a
  // higher one.
  std::array<int, SoundBins> maxima;  // the local maxima above DC, in bin order
  int maximaCount = 0;
  for (int k = first; k <= Nyquist; ++k)
    if (IsPeak(s, k)) maxima[maximaCount++] = k;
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
  for (int i = 0; i < out.PeakCount; ++i) out.Peaks[i] = PeakAt(s, peaks[i], binHz);

  // Strong content above the plot's span and in the top tenth below Nyquist.
  double inSpan = 0;
  for (int k = first; k < PlotBins; ++k) inSpan = std::max(inSpan, m[k]);
  if (const auto above = StrongContentAboveSpan(s))
    Warn(out, {WarningKind::AboveSpan, above->Bin, above->Bin * binHz, 0, s.Window});
  int top = -1;
  for (int i = 0; i < maximaCount; ++i) {
    const int k = maxima[i];
    if (k >= TopTenthBin && (top < 0 || m[k] > m[top])) top = k;
  }
  if (top >= 0 && Strong(Dbfs(m[top]), Dbfs(inSpan))) {
    const SpectrumPeak p = PeakAt(s, top, binHz);
    Warn(out, {WarningKind::NearNyquist, p.Bin, p.Hz, 0, s.Window});
  }

  // The fundamental: the highest bin away from DC.
  int k1 = first;
  for (int k = first; k <= Nyquist; ++k)
    if (m[k] > m[k1]) k1 = k;
  if (!(m[k1] > 0)) return;
  out.HasFundamental = true;
  out.Fundamental = PeakAt(s, k1, binHz);
  const double f1 = out.Fundamental.Bin;
  // Which bins are whose: the fundamental's and each harmonic's peak bin with
  // `lobe` bins either side, each bin to the first that claims it.
  std::array<std::uint8_t, SoundBins> owner{};  // 0 noise, 1 fundamental, h harmonic h
  const auto claim = [&](int centre, std::uint8_t who) {
    double power = 0;
    for (int k = std::max(first, centre - lobe); k <= std::min(Nyquist - 1, centre + lobe); ++k) {
      if (owner[k] != 0) continue;
      owner[k] = who;
      power += BinPower(s, k, enbw);
    }
    return power;
  };
  const double p1 = claim(k1, 1);
  double harmonics = 0;
  for (int h = 2; h <= Harmonics; ++h) {
    const double fh = h * f1;
    if (fh >= Nyquist) break;
    const int centre = static_cast<int>(std::lround(fh));
    int kh = centre;
    for (int k = std::max(first, centre - 1); k <= std::min(Nyquist - 1, centre + 1); ++k)
      if (m[k] > m[kh]) kh = k;
    harmonics += claim(kh, static_cast<std::uint8_t>(h));
    ++out.HarmonicCount;
  }
  // The noise: the mean power of the unclaimed bins between DC and Nyquist, over
  // the whole band (so the claimed bins count at the mean).
  double noiseSum = 0;
  int noiseBins = 0;
  double spur = 0;
  int spurBin = -1;
  int harmonicBins = 0;
  for (int k = first; k <= Nyquist; ++k) {
    if (k < Nyquist && owner[k] == 0) {
      noiseSum += BinPower(s, k, enbw);
      ++noiseBins;
    }
    if (k < Nyquist && owner[k] > 1) ++harmonicBins;
  }
  for (int i = 0; i < maximaCount; ++i) {
    const int k = maxima[i];
    if (std::abs(k - k1) > lobe && m[k] > spur) {
      spur = m[k];
      spurBin = k;
    }
  }
  const double perBin = noiseBins > 0 ? noiseSum / noiseBins : 0;
  const double noise = perBin * (SoundPoints / 2);

  // Leakage: the fundamental lies further off the grid than the window takes,
  // and its skirt shows: the bins just outside its lobe hold more than twice the
  // noise.
  const double offGrid = std::fabs(f1 - k1);
  double skirt = 0;
  int skirtBins = 0;
  for (int d = lobe + 1; d <= lobe + SkirtBins; ++d) {
    for (int k : {k1 - d, k1 + d}) {
      if (k < first || k >= Nyquist) continue;
      skirt += BinPower(s, k, enbw);
      ++skirtBins;
    }
  }
  if (offGrid > info.LeakageToleranceBins && skirtBins > 0 && skirt > 2 * perBin * skirtBins) {
    // The window with the narrowest noise bandwidth that takes this offset.
    WindowKind better = WindowKind::BlackmanHarris;
    double bandwidth = 1e9;
    for (WindowKind w : AllWindows) {
      const WindowInfo& candidate = InfoOf(w);
      if (candidate.LeakageToleranceBins >= offGrid && candidate.NoiseBandwidth < bandwidth) {
        better = w;
        bandwidth = candidate.NoiseBandwidth;
      }
    }
    Warn(out, {WarningKind::Leakage, f1, out.Fundamental.Hz, offGrid, better});
  }

  // What 8 bits resolve: the quantisation noise that falls into the same bins.
  const double q = QuantisationNoisePower();
  const double qPerBin = q / (SoundPoints / 2);
  const auto ratioDb = [](double num, double den) { return 10 * std::log10(num / den); };
  const auto below = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Below, ratioDb(floor, p1)}
                         : Exact(ratioDb(value, p1));
  };
  out.ThdDb = harmonicBins > 0 ? below(harmonics, harmonicBins * qPerBin) : Figure{};
  out.ThdnDb = below(harmonics + noise, q);
  const auto above = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Above, ratioDb(p1, floor)}
                         : Exact(ratioDb(p1, value));
  };
  out.SnrDb = above(noise, q);
  out.SinadDb = above(harmonics + noise, q);
  out.EnobBits = {out.SinadDb.Is, (out.SinadDb.Value - 1.76) / 6.02};
  if (spurBin >= 0) {
    const double spurMagnitude = RefinePeak(s, spurBin).Magnitude;
    // A single bin of quantisation noise, as a magnitude.
    const double floor = std::sqrt(qPerBin * 2 * enbw);
    const double fundamental = std::pow(10, out.Fundamental.Dbfs / 20);
    out.SfdrDb = spurMagnitude < floor
                     ? Figure{Figure::Kind::Above, 20 * std::log10(fundamental / floor)}
                     : Exact(20 * std::log10(fundamental / spurMagnitude));
  }
  out.Valid = !clipped;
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

std::string FigureText(const Measurements& m, FigureId id) {
  const std::string name = FigureName(id);
  const Figure& f = FigureOf(m, id);
  if (f.Is == Figure::Kind::None) return name + " -";
  if (!m.Valid) return name + " invalid";
  const char* sign = f.Is == Figure::Kind::Below   ? " < "
                     : f.Is == Figure::Kind::Above ? " > "
                                                   : " ";
  if (id == FigureId::Enob) return name + sign + Printf("%.2f bits", f.Value);
  if (id == FigureId::Thd || id == FigureId::Thdn) {
    if (f.Is == Figure::Kind::Exact)
      return name + sign + Printf("%.3g %% (%.1f dB)", DbToPercent(f.Value), f.Value);
    return name + sign + Printf("%.2g %%", DbToPercent(f.Value));
  }
  return name + sign + Printf("%.1f dB", f.Value);
}

std::string WarningText(const MeasureWarning& w, double binHz) {
  switch (w.Kind) {
    case WarningKind::Clipping:
      return "clipping: the record touches 0 or 255; all figures invalid";
    case WarningKind::Leakage:
      return "leakage: the fundamental at " + FormatHz(w.Hz, binHz) + " lies " +
             Printf("%.2f", w.OffGridBins) + " bins off the grid; " + InfoOf(w.Better).Caption +
             " would help";
    case WarningKind::AboveSpan:
      return "strong content above the plot's span at " + FormatHz(w.Hz, binHz);
    case WarningKind::NearNyquist:
      return "content near the Nyquist frequency at " + FormatHz(w.Hz, binHz) +
             ": possible aliasing";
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

std::string SpreadText(const FigureHistory::Spread& s, FigureId id) {
  if (s.Count < 2) return "single record";
  if (s.Identical) return "records identical: no spread to estimate";
  return Printf(id == FigureId::Enob ? "+/- %.2f bits" : "+/- %.2f dB", s.HalfWidth) + " (" +
         std::to_string(s.Count) + " records)";
}

std::string MeasurementsReport(const std::string& channel, const Measurements& m,
                               const FigureHistory& history) {
  std::string out = channel;
  if (!m.Valid) out += m.Has(WarningKind::Clipping) ? ": INVALID (clipping)" : ": no figures";
  out += "\n";
  for (int i = 0; i < m.WarningCount; ++i)
    out += "warning: " + WarningText(m.Warnings[i], m.BinHz) + "\n";
  if (!m.HasFundamental) return out;
  out += "fundamental " + FormatHz(m.Fundamental.Hz, m.BinHz) +
         Printf(", %.2f dBFS", m.Fundamental.Dbfs) + "\n";
  for (FigureId id : AllFigures) {
    out += FigureText(m, id);
    if (m.Valid && FigureOf(m, id).Is == Figure::Kind::Exact) {
      const FigureHistory::Spread s = history.Of(id);
      if (s.Count >= 2)
        out += Printf(id == FigureId::Enob ? "\n    mean %.2f bits, " : "\n    mean %.1f dB, ",
                      s.Mean) +
               SpreadText(s, id);
      else
        out += ", single record";
    }
    out += "\n";
  }
  out += "peaks:\n";
  for (int p = 0; p < m.PeakCount; ++p)
    out += "  " + FormatHz(m.Peaks[p].Hz, m.BinHz) + Printf("  %.2f dBFS", m.Peaks[p].Dbfs) + "\n";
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
