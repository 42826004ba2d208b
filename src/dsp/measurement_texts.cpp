// The texts of the measurements: frequencies, figures, notes, warnings, the
// spread of a figure over its history and the panel's report of one channel.
#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kalvaro {

namespace {

// snprintf cuts the result to the 63 characters that fit. A format with one conversion simply
// leaves `b` unused, which C allows; each conversion must take a double.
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
  // The lookup gets the English text with its marks still in it, so one translation serves all
  // values. Without `words` the English stands.
  std::string text = words ? words(english) : std::string(english);
  int n = 0;
  for (const std::string& value : values) {
    const std::string mark = "%" + std::to_string(++n);
    // Each place of the mark is filled, so a translation may move or repeat it. The search goes on
    // behind the value just put in; from its start, a value holding its own mark would loop for
    // ever.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// " (-41.3 .. -37.6)": the 95 % interval of an estimate, in the figure's unit
// and digits, where it reaches beyond the value as shown.
std::string IntervalText(const Figure& f, const char* format) {
  // Bounds and figures without a measured interval give an empty text, so callers can append the
  // result unasked.
  if (!f.HasInterval()) return {};
  const std::string value = Printf(format, f.Value);
  const std::string low = Printf(format, f.Low);
  const std::string high = Printf(format, f.High);
  // Judged by the printed digits: with "%.1f", -39.62 .. -39.58 around -39.60 gives "-39.6" three
  // times and is left out. One end that differs is enough to show both.
  if (low == value && high == value) return {};
  return " (" + low + " .. " + high + ")";
}

}  // namespace

// Picks the unit by size, then the decimals from a tenth of a bin in that unit. For 12345 Hz with
// bins of 50 Hz the step is 0.005 kHz, -log10 of it is 2.3, rounded up to 3 digits: "12.345 kHz".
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
  // A step of a whole unit or more needs no decimals, and a step of 0, from a bin width of 0, must
  // not reach log10. Six decimals are the limit.
  const int digits = step >= 1 || step <= 0 ? 0 : std::min(6, int(std::ceil(-std::log10(step))));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f %s", digits, hz / unit, name);
  return buffer;
}

// The order of the tests decides what is said: a missing figure reads "-" even in an invalid
// record, and "invalid" goes before "not applicable" and "not defined". Value is read only once
// none of these holds.
std::string FigureText(const Measurements& m, FigureId id, const Words& words) {
  const std::string name = FigureName(id);
  const Figure& f = FigureOf(m, id);
  if (f.Is == Figure::Kind::None) return name + " -";
  if (!m.Valid) return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 invalid"), {name});
  if (f.Is == Figure::Kind::NotApplicable)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 not applicable (two tones)"), {name});
  if (f.Is == Figure::Kind::NotDefined)
    return Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 not defined under max hold"), {name});
  // Of the kinds left here only the two bounds get a comparison sign. IntervalText is empty for
  // them, so a bound shows no interval.
  const char* sign = f.Is == Figure::Kind::Below   ? " < "
                     : f.Is == Figure::Kind::Above ? " > "
                                                   : " ";
  if (id == FigureId::Enob)
    return name + sign +
           Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 bits"), {Printf("%.2f", f.Value)}) +
           IntervalText(f, "%.2f");
  // Both are held in dB and shown as a share of the amplitude: -40 dB reads "1 % (-40.0 dB)", its
  // interval still in dB. A bound is given in percent alone, with two significant digits.
  if (id == FigureId::Thd || id == FigureId::Thdn) {
    if (f.Is == Figure::Kind::Exact)
      return name + sign + Printf("%.3g %% (%.1f dB)", DbToPercent(f.Value), f.Value) +
             IntervalText(f, "%.1f");
    return name + sign + Printf("%.2g %%", DbToPercent(f.Value));
  }
  return name + sign + Printf("%.1f dB", f.Value) + IntervalText(f, "%.1f");
}

// Gives a reason only for figures that FigureText shows as "-". The causes that a warning records
// are tried first, then what is particular to the figure, so a folded harmonic is named even where
// the harmonics are also close.
std::string FigureNote(const Measurements& m, FigureId id, const Words& words) {
  if (FigureOf(m, id).Is != Figure::Kind::None) return {};
  for (int i = 0; i < m.WarningCount; ++i) {
    // SNR is passed over because a folded harmonic does not withhold it, as the text of that
    // warning says too.
    if (m.Warnings[i].Kind == WarningKind::FoldedHarmonic && id != FigureId::Snr)
      return Say(words, KALVARO_WORDS("kalvaro::Figures", "harmonic h%1 folds onto the fundamental"),
                 {std::to_string(m.Warnings[i].Order)});
  }
  // These four are the figures that Measure blanks for close harmonics; the two lists must stay in
  // step, or a "-" gets the wrong reason or none.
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
  // The other figures have no reason of their own, and the report then shows the bare "-".
  return {};
}

// Turns one warning into a sentence. Which fields of `w` count depends on its kind; `binHz` only
// sets the digits of the frequencies. The texts are whole sentences with marks, so that a
// translation can order the words its own way.
std::string WarningText(const MeasureWarning& w, double binHz, const Words& words) {
  switch (w.Kind) {
    case WarningKind::Clipping:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "clipping: the record touches 0 or 255; all figures invalid"));
    case WarningKind::Leakage:
      // The advice is a text of its own, translated first and then put in for %3. Better is read
      // only where it holds a window; without one the advice is a slower timebase. The window's
      // caption goes through `words` as well.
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
      // OffGridBins holds the spacing of the harmonics here, not a distance from the grid. A
      // slower timebase is advised in both cases, since more periods in the record move the
      // harmonics further apart in bins; a window is added where Better names one.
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
    case WarningKind::ToneAtNyquist:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "near Nyquist: the fundamental at %1 lies %2 bins below the Nyquist "
                               "frequency, where this window mixes it with its mirror image; all "
                               "figures invalid; a faster timebase (a higher sample rate) would "
                               "help"),
                 {FormatHz(w.Hz, binHz), Printf("%.2f", w.Bin)});
    case WarningKind::NoTone:
      // The threshold is printed from ToneAboveNoiseDb, so the sentence follows a change of that
      // constant.
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "no tone found: no component stands %1 dB above the noise; noise "
                               "%2 dBFS RMS, %3 dBFS/Hz"),
                 {Printf("%.0f", ToneAboveNoiseDb), Printf("%.1f", w.NoiseDbfs),
                  Printf("%.1f", w.NoiseDbfsPerHz)});
    case WarningKind::FoldedHarmonic:
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "harmonic h%1 folds onto the fundamental at %2: sampling puts it "
                               "within this window's main lobes of the fundamental; THD, THD+N, "
                               "SINAD, ENOB and SFDR not measured; another timebase would help"),
                 {std::to_string(w.Order), FormatHz(w.Hz, binHz)});
    case WarningKind::TwoTones:
      // The range comes from TwoToneRangeDb in the same way. Hz is the lower tone and Hz2 the
      // upper.
      return Say(words,
                 KALVARO_WORDS("kalvaro::Figures",
                               "two tones: %1 and %2 within %3 dB; single-tone figures not "
                               "applicable, intermodulation shown"),
                 {FormatHz(w.Hz, binHz), FormatHz(w.Hz2, binHz), Printf("%.0f", TwoToneRangeDb)});
  }
  // The switch has no default, so that a compiler can point out a kind without a case. A value
  // outside the enum ends here with an empty text.
  return {};
}

// From and To are frequencies in Hz for a new fundamental and levels in dB for a step, so the kind
// must be known before they are formatted. Without a change the text is empty.
std::string SignalChangeText(const SignalChange& c, const Words& words) {
  if (c.Is == SignalChange::Kind::NewFundamental)
    return Say(words,
               KALVARO_WORDS("kalvaro::Figures",
                             "signal changed: new fundamental at %1 (was %2); history restarted"),
               {FormatHz(c.To, c.BinHz), FormatHz(c.From, c.BinHz)});
  // What is a plain C string, so it is wrapped in a string_view to compare the characters and not
  // the addresses. Only "fundamental" is a word to translate; the names of figures stay as they
  // are.
  if (c.Is == SignalChange::Kind::LevelStep)
    return Say(words,
               KALVARO_WORDS("kalvaro::Figures",
                             "signal changed: %1 stepped from %2 dB to %3 dB; history restarted"),
               {std::string(std::string_view(c.What) == "fundamental"
                                ? Say(words, KALVARO_WORDS("kalvaro::Figures", "the fundamental"))
                                : c.What),
                Printf("%.1f", c.From), Printf("%.1f", c.To)});
  return {};
}

// A count of 0 also reads "single record". That test comes first, since an interval needs two
// values; identical records come next, as their half-width of 0 would otherwise pass for a perfect
// measurement.
std::string SpreadText(const Spread& s, FigureId id, const Words& words) {
  if (s.Count < 2) return Say(words, KALVARO_WORDS("kalvaro::Figures", "single record"));
  // The same English words stand in IdenticalRecordsText, which the summary uses; changing one
  // alone makes the two outputs differ.
  if (s.Identical)
    return Say(words,
               KALVARO_WORDS("kalvaro::Figures", "records identical: no spread to estimate"));
  return (id == FigureId::Enob ? "+/- " + Say(words, KALVARO_WORDS("kalvaro::Figures", "%1 bits"),
                                              {Printf("%.2f", s.HalfWidth)})
                               : Printf("+/- %.2f dB", s.HalfWidth)) +
         " " +
         Say(words, KALVARO_WORDS("kalvaro::Figures", "(%1 records)"), {std::to_string(s.Count)});
}

// Builds the text from top to bottom, ending each line with "\n". `m` supplies the values shown,
// `history` the means, the spreads and the warnings of earlier records. It only reads both, so the
// caller must have added the record to the history beforehand if it is to count.
std::string MeasurementsReport(const std::string& channel, const Measurements& m,
                               const FigureHistory& history, const Words& words) {
  std::string out = channel;
  if (!m.Valid) {
    // The first reason that holds is the only one in the heading: a clipped record that is also
    // near DC reads "INVALID (clipping)". The warning lines below still name the others.
    out += m.Has(WarningKind::Clipping)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": INVALID (clipping)"))
           : m.Has(WarningKind::NearDc)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": INVALID (near DC)"))
           : m.Has(WarningKind::ToneAtNyquist)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": INVALID (near Nyquist)"))
           : m.Has(WarningKind::NoTone)
               ? Say(words, KALVARO_WORDS("kalvaro::Figures", ": no tone found"))
               : Say(words, KALVARO_WORDS("kalvaro::Figures", ": no figures"));
  }
  out += "\n";
  for (int i = 0; i < m.WarningCount; ++i)
    out += Say(words, KALVARO_WORDS("kalvaro::Figures", "warning: %1"),
               {WarningText(m.Warnings[i], m.BinHz, words)}) +
           "\n";
  // The history's note and the warnings of its records that this one lacks:
  // its spread holds them all.
  if (history.Note())
    out += Say(words, KALVARO_WORDS("kalvaro::Figures", "note: %1"),
               {SignalChangeText(history.Note(), words)}) +
           "\n";
  // A kind that the current record warns of is skipped, as it has its line above. The earlier
  // record's own values are shown, with digits that follow the current bin width.
  for (const std::optional<MeasureWarning>& w : history.Warnings()) {
    if (w && !m.Has(w->Kind))
      out += Say(words, KALVARO_WORDS("kalvaro::Figures", "warning of an earlier record: %1"),
                 {WarningText(*w, m.BinHz, words)}) +
             "\n";
  }
  // Without a fundamental the figures mean nothing, so the report ends after the warnings; the
  // peak table is left out too, even where it is filled.
  if (!m.HasFundamental) return out;
  out += Say(words, KALVARO_WORDS("kalvaro::Figures", "fundamental %1"),
             {FormatHz(m.Fundamental.Hz, m.BinHz)}) +
         Printf(", %.2f dBFS", m.Fundamental.Dbfs) + "\n";
  // The tones and their products come in addition to the figure lines below, where single-tone
  // figures then read "not applicable".
  if (m.TwoTones) {
    for (const SpectrumPeak& t : m.Tones)
      out += Say(words, KALVARO_WORDS("kalvaro::Figures", "tone %1"), {FormatHz(t.Hz, m.BinHz)}) +
             Printf(", %.2f dBFS", t.Dbfs) + "\n";
    for (const ImdProduct& p : m.Products) {
      out += "IMD" + std::to_string(p.Order) + " " + p.Name + " (" + FormatHz(p.Hz, m.BinHz) + ") ";
      // As in FigureText, a product that cannot be measured is told apart first, and only then is
      // the validity of the record looked at.
      if (p.Dbc.Is == Figure::Kind::None)
        out += Say(words, KALVARO_WORDS("kalvaro::Figures", "- (falls on DC, Nyquist or a tone)"));
      else if (!m.Valid)
        out += Say(words, KALVARO_WORDS("kalvaro::Figures", "invalid"));
      else
        out += (p.Dbc.Is == Figure::Kind::Below ? "< " : "") + Printf("%.1f dBc", p.Dbc.Value) +
               IntervalText(p.Dbc, "%.1f");
      out += "\n";
    }
  }
  for (FigureId id : AllFigures) {
    out += FigureText(m, id, words);
    if (const std::string note = FigureNote(m, id, words); !note.empty()) out += " (" + note + ")";
    // Bounds and invalid figures get no spread, because the history keeps valid, exact values
    // only.
    if (m.Valid && FigureOf(m, id).Is == Figure::Kind::Exact) {
      // Each figure has a count of its own: one that was exact in 5 of 16 records shows the mean
      // over those 5. The mean is printed beside the spread because the half-width belongs to it
      // and not to the value on the line above.
      const Spread s = history.Of(id);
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
  // The figures depend on the window they were measured under (FigureWindow):
  // it is named, as it may not be the one the view shows.
  out += Say(words, KALVARO_WORDS("kalvaro::Figures", "measured under the %1 window"),
             {Say(words, InfoOf(m.Window).Caption)}) +
         "\n";
  out += Say(words, KALVARO_WORDS("kalvaro::Figures", "peaks:")) + "\n";
  // Only the first PeakCount entries are filled; the rest of the array holds defaults at -200
  // dBFS. A peak can carry both marks.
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

}  // namespace kalvaro
