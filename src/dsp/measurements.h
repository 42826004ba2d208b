// Distortion and noise figures of one channel from its sound spectrum: the peak
// table, the fundamental, THD, THD+N, SNR, SINAD, SFDR and ENOB, the warnings that
// say when they cannot be trusted, their spread over a run of records, and the
// averaging and hold of spectra. The definitions are in the README
// ("Measurements"). Qt-free; nothing here allocates per record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/sound_spectrum.h"
#include "dsp/window_function.h"
#include "kalvaro/types.h"

namespace kalvaro {

// A record that touches the ends of the 8-bit range has been clipped.
bool TouchesRail(const SampleBlock& samples);

// The power of the 8-bit quantisation noise, q^2 / 12 with q one count, in the
// units of the figures (a full-scale sine has power 1/2).
double QuantisationNoisePower();

// Bins TopTenthBin..1024 form the top tenth of the band below Nyquist.
inline constexpr int TopTenthBin = SoundBins - 1 - (SoundBins - 1) / 10;

struct SpectrumPeak {
  double Bin = 0;  // refined, fractional
  double Hz = 0;
  double Dbfs = -200;
  bool Aliased = false;     // where a harmonic above Nyquist folds to
  bool BeyondSpan = false;  // above the plotted span
};

// A figure in dB (ENOB in bits). Exact: an estimate, with Low..High its 95 %
// interval from the spread of the noise in the bins it is formed from (where
// Low < High; none where the noise does not enter). Bound: the true value
// lies below (Below) or above (Above) Value, proven: the upper end of that
// interval where it does not keep the power measured clear of the noise, or
// what 8 bits resolve there where that is the larger. NotApplicable: a
// single-tone figure of a record with two tones; NotDefined: a noise figure
// of a max-hold spectrum, whose floor grows with its records.
struct Figure {
  enum class Kind { None, Exact, Below, Above, NotApplicable, NotDefined };
  Kind Is = Kind::None;
  double Value = 0;
  double Low = 0;
  double High = 0;
  bool HasInterval() const { return Is == Kind::Exact && Low < High; }
};

enum class WarningKind {
  Clipping,
  Leakage,
  AboveSpan,
  NearNyquist,
  NearDc,
  TwoTones,
  CloseHarmonics,
  FoldedHarmonic,
  ToneAtNyquist,
  NoTone
};
inline constexpr int WarningKindCount = static_cast<int>(WarningKind::NoTone) + 1;
struct MeasureWarning {
  WarningKind Kind = WarningKind::Clipping;
  double Bin = 0;  // where it lies (refined); unused for clipping; two tones: the lower
  double Hz = 0;
  double OffGridBins = 0;  // leakage: how far off the bin grid; close harmonics: their spacing
  // Leakage: the window that would measure the tone right; none when no window
  // both takes the offset and keeps the tone clear of DC. Close harmonics: the
  // window whose main lobes keep them apart; none when no window does.
  std::optional<WindowKind> Better;
  double Hz2 = 0;  // two tones: the upper one
  int Order = 0;   // folded harmonic: the lowest order that lands on the fundamental
  // No tone: the noise over the band, in dBFS (RMS against a full-scale sine's)
  // and in dBFS per Hz.
  double NoiseDbfs = 0;
  double NoiseDbfsPerHz = 0;
};

// A tone closer to DC than this (refined, in bins) is not measured right under
// the window: its mirror image at the negative frequency and the removal of the
// offset reach into the bins that measure it (by more than 0.1 dB or 0.05 bin).
// The same holds below Nyquist, where its mirror image lies above Nyquist.
double DcClearanceBins(WindowKind window);

// The window the figures are measured under when the view shows `shown`: the
// view's own where no tone, on the bin grid or off it, leaks more than
// LeakageLimitDb past its main lobe (flat top, Blackman-Harris), otherwise
// Blackman-Harris. The leakage of a rectangular or Hann window adds to the
// noise of an off-grid tone far above the rounding noise of 8 bits (an ideal
// 8-bit sine read SINAD 34.6 dB under Hann against 50.0): the window changes
// the picture, not the figures.
WindowKind FigureWindow(WindowKind shown);

// A tone is found where the bins of the strongest component hold at least this
// many dB more than the noise of as many bins; below, the record is noise.
inline constexpr double ToneAboveNoiseDb = 10.0;

// Two peaks within this many dB of each other that are not harmonics of one
// another are two tones.
inline constexpr double TwoToneRangeDb = 20.0;

// An intermodulation product of two tones f1 < f2, in dBc of the stronger.
struct ImdProduct {
  const char* Name = "";  // "f2 - f1", "f1 + f2", "2f1 - f2", "2f2 - f1"
  int Order = 2;
  double Bin = 0;  // where it falls (folded into 0..Nyquist)
  double Hz = 0;
  Figure Dbc;  // None where it falls on DC, Nyquist or a tone
};

// Harmonic h of the fundamental where sampling puts it (h f1 folded into
// 0..Nyquist): the one table that THD sums and the harmonic markers show.
struct HarmonicLine {
  int Order = 0;       // 2..10
  double Bin = 0;      // the refined peak of its bins
  double Hz = 0;
  double Dbfs = -200;  // its refined level
  double Dbc = 0;      // relative to the fundamental
  bool Aliased = false;  // h f1 lies above Nyquist and folded back
};

struct Measurements {
  WindowKind Window = WindowKind::Hann;
  double BinHz = 0;
  // False when the record was clipped or has no fundamental: then every figure
  // is shown invalid.
  bool Valid = false;
  bool HasFundamental = false;
  bool MaxHold = false;  // the spectrum held the largest magnitudes of its records
  double SpanBins = PlotBins;
  SpectrumPeak Fundamental;
  std::array<SpectrumPeak, 5> Peaks{};  // by refined level, the highest first
  int PeakCount = 0;
  int HarmonicCount = 0;  // harmonics 2..10 that were summed, aliased ones included
  // Harmonics 2..10 by order that fall clear of DC, Nyquist and the
  // fundamental's main lobe (whether or not they stand above the noise).
  std::array<HarmonicLine, 9> HarmonicTable{};
  int HarmonicLines = 0;
  Figure ThdDb, ThdnDb, SnrDb, SinadDb, SfdrDb, EnobBits;
  // Two tones of comparable level: the lower and the upper, the products and
  // the stronger product of each order.
  bool TwoTones = false;
  std::array<SpectrumPeak, 2> Tones{};
  std::array<ImdProduct, 4> Products{};
  Figure Imd2Dbc, Imd3Dbc;
  // The noise over the band from DC to Nyquist (Pn), in the units in which a
  // full-scale sine has power 1/2.
  double NoisePower = 0;
  std::array<MeasureWarning, 10> Warnings{};
  int WarningCount = 0;
  bool Has(WarningKind kind) const;
};

struct MeasureOptions {
  // The record (or any record averaged into the spectrum) touched a rail.
  bool Clipped = false;
  // The spectrum holds the largest magnitude of each bin over its records:
  // only level figures are defined.
  bool MaxHold = false;
  // Bins the plot shows; peaks above are marked.
  double SpanBins = PlotBins;
};

// All figures of one spectrum; binHz is the width of a bin (the plot's BinWidth).
void Measure(const SoundSpectrum& spectrum, double binHz, const MeasureOptions& options,
             Measurements& out);
inline void Measure(const SoundSpectrum& spectrum, double binHz, bool clipped,
                    Measurements& out) {
  Measure(spectrum, binHz, MeasureOptions{.Clipped = clipped}, out);
}

// THD in dB as a percentage of the fundamental's amplitude.
double DbToPercent(double db);

// The names used in text and CSV, in the order of the figures.
enum class FigureId { Thd, Thdn, Snr, Sinad, Sfdr, Enob };
inline constexpr std::array<FigureId, 6> AllFigures{
    FigureId::Thd, FigureId::Thdn, FigureId::Snr, FigureId::Sinad, FigureId::Sfdr, FigureId::Enob};
const char* FigureName(FigureId id);  // "THD", "THD+N", "SNR", "SINAD", "SFDR", "ENOB"
const Figure& FigureOf(const Measurements& m, FigureId id);

// The words of the texts below in another language: takes an English text,
// where %1, %2, ... stand for the values put in afterwards, and gives the text
// to show (UTF-8). Empty: the English texts.
using Words = std::function<std::string(const char* english)>;

// "12.3 kHz" with the digits a tenth of a bin justifies.
std::string FormatHz(double hz, double binHz);
// "THD 1.05 % (-39.6 dB)", "THD < 0.32 %", "SNR > 49.9 dB", "ENOB 7.9 bits",
// "SNR invalid" when the measurement is not valid, "SNR -" without a figure,
// "THD not applicable (two tones)", "SNR not defined under max hold".
std::string FigureText(const Measurements& m, FigureId id, const Words& words = {});
// Why a figure reads "-", or empty.
std::string FigureNote(const Measurements& m, FigureId id, const Words& words = {});
// "clipping: the record touches 0 or 255; all figures invalid" and the like.
std::string WarningText(const MeasureWarning& w, double binHz, const Words& words = {});

// The mean of a quantity over records and the 95 % interval of that mean.
struct Spread {
  int Count = 0;  // records the quantity was exact in; 1: "single record"
  double Mean = 0;
  double HalfWidth = 0;  // of the 95 % interval of the mean (Student's t); 0 for one record
  // Every record counted is one and the same record: it has no spread to show.
  bool Identical = false;
};

// Mean and spread of one quantity over any number of values in fixed memory
// (Welford's running sums).
class RunningSpread {
 public:
  void Clear() { *this = RunningSpread{}; }
  void Add(double value);
  Spread Of() const;

 private:
  int Count_ = 0;
  double Mean_ = 0;
  double Squares_ = 0;  // of the deviations from the running mean
};

// What marks the records of another signal within a run, judged against the
// records before: the fundamental moved by more than a bin, or the
// fundamental's level or a figure in dB (THD, THD+N, SNR, SINAD) stepped
// by more than max(1 dB, 3 x the half-width of the 95 % interval in which one
// more record of the same signal would lie). The level rule needs two records
// before; the frequency rule one.
struct SignalChange {
  enum class Kind { None, NewFundamental, LevelStep };
  Kind Is = Kind::None;
  const char* What = "";  // the level that stepped: "fundamental", "THD", ...
  double From = 0;        // the mean before (Hz, or dB)
  double To = 0;          // the record's
  double BinHz = 0;
  explicit operator bool() const { return Is != Kind::None; }
};

// The spreads the rule above judges a record against.
struct SignalSpreads {
  Spread FundamentalBin;
  Spread FundamentalDbfs;
  std::array<Spread, 6> Figures;  // by FigureId
};
// Only valid records with a fundamental take part; nothing changes otherwise.
SignalChange ChangeOfSignal(const SignalSpreads& before, const Measurements& m);

// The records of one signal in fixed memory: the running spreads the rule
// above needs, over every record added since the last Clear.
class SignalRun {
 public:
  void Clear();
  void Add(const Measurements& m);
  SignalChange ChangeBy(const Measurements& m) const { return ChangeOfSignal(Spreads_, m); }
  int Records() const { return Records_; }

 private:
  int Records_ = 0;
  std::array<RunningSpread, 8> Running_;  // fundamental bin and level, then the figures
  SignalSpreads Spreads_;
};

// "signal changed: THD stepped from -40.0 dB to -30.2 dB; history restarted",
// "signal changed: new fundamental at 3.00 kHz (was 1.00 kHz); history restarted".
std::string SignalChangeText(const SignalChange& c, const Words& words = {});

// Mean and 95 % interval of each figure over the last records of a run. The
// records must be independent (each record's own figures, not those of
// averages that share records), or the interval is too narrow. A record of
// another signal (ChangeOfSignal) starts the history afresh and leaves a note.
class FigureHistory {
 public:
  static constexpr int MaxRecords = 64;
  static constexpr int DefaultRecords = 16;
  FigureHistory() : FigureHistory(DefaultRecords) {}
  explicit FigureHistory(int records);
  void Clear();
  // Only valid, exact figures are kept. sameRecord: the record is bit for bit
  // the one added before it (a held waveform sent again).
  void Add(const Measurements& m, bool sameRecord = false);
  using Spread = kalvaro::Spread;
  Spread Of(FigureId id) const;
  int Records() const { return Records_; }
  // What started the history afresh, while it still holds records from
  // before the change was noticed; empty (false) otherwise.
  const SignalChange& Note() const { return Note_; }
  // The warnings of the records held, one of each kind (the newest), in the
  // order of WarningKind; None: no record held warned of that kind.
  const std::array<std::optional<MeasureWarning>, WarningKindCount>& Warnings() const { return Warnings_; }

 private:
  // Series 0..5 the figures, then the fundamental's bin and its level.
  static constexpr int Series = 8;
  Spread OfSeries(int i) const;
  SignalSpreads Spreads() const;

  int Records_;
  std::array<std::array<double, MaxRecords>, Series> Values_{};
  std::array<int, Series> Count_{};
  std::array<int, Series> Next_{};
  std::array<int, Series> SameRun_{};  // the newest values that come from one record
  SignalChange Note_;
  int SinceNote_ = 0;
  std::array<std::optional<MeasureWarning>, WarningKindCount> Warnings_{};
};

// The two-sided 95 % quantile of Student's t with the given degrees of freedom.
double StudentT95(int degreesOfFreedom);
// "+/- 0.12 dB (16 records)", "single record" or, for one record sent again
// and again, "records identical: no spread to estimate".
std::string SpreadText(const Spread& s, FigureId id, const Words& words = {});

// The measurements panel's text for one channel: a heading (with "INVALID" and
// the reason when the figures are invalid), one line per warning, the
// fundamental, each figure (its spread over the history on a line below), the
// peak table.
std::string MeasurementsReport(const std::string& channel, const Measurements& m,
                               const FigureHistory& history, const Words& words = {});

// Averaging and hold of the spectra of one channel.
enum class AverageMode { Off, Linear4, Linear16, Linear64, Exponential, MaxHold };
inline constexpr std::array<AverageMode, 6> AllAverageModes{
    AverageMode::Off,      AverageMode::Linear4,     AverageMode::Linear16,
    AverageMode::Linear64, AverageMode::Exponential, AverageMode::MaxHold};
const char* AverageCaption(AverageMode mode);  // "Off", "Linear 4", ..., "Exponential", "Max hold"
// The exponential average weighs a new record with 1 / ExponentialRecords (after
// the first records, which it weighs as a plain mean).
inline constexpr int ExponentialRecords = 16;

class SpectrumAverager {
 public:
  SpectrumAverager();
  void SetMode(AverageMode mode);  // clears; a linear mode's records are allocated here
  AverageMode Mode() const { return Mode_; }
  void Clear();
  // Adds a record's spectrum and writes the averaged one (power averages:
  // magnitudes are averaged as their squares). A spectrum with another window
  // than the ones held clears first.
  void Add(const SoundSpectrum& record, bool clipped, SoundSpectrum& out);
  int Count() const;                         // records the output holds
  bool Clipped() const { return Clipped_; }  // any record held was clipped

 private:
  AverageMode Mode_ = AverageMode::Off;
  WindowKind Window_ = WindowKind::Hann;
  int Added_ = 0;
  bool Clipped_ = false;
  std::vector<std::array<double, SoundBins>> Ring_;  // squares, for the linear modes
  std::array<double, SoundBins> Sum_{};              // squares (linear, exponential) or max
  std::vector<bool> RingClipped_;
};

}  // namespace kalvaro
