/*
 * Kept spectra are drawn into the plot, read at a marker and described for the status bar. Drawing
 * places a reference by frequency, so it works for any bin width; reading compares bin with bin,
 * so ReadReference first asks Mismatch, the same test that SameBins and the status line use. The
 * drawing functions and the status skip references that are hidden or hold no magnitudes, while
 * ReadReference leaves that choice to its caller. No state is kept here: the span, bin width and
 * canvas come from the Plot passed in.
 */
#include "display/reference_traces.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "display/frequency_label.h"
#include "display/trace.h"
#include "display/view_span.h"
#include "kalvaro/record.h"

namespace kalvaro {
namespace {

// The tolerance is relative: at 1000 Hz per bin the two may differ by 1e-6 Hz. Two zero widths
// count as equal.
bool SameWidth(double a, double b) {
  // A table gives its bin width as a frequency over a bin number: the last
  // bit may differ from the timebase's own.
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// Why a reference is not read against a live spectrum, or empty.
QString Mismatch(const ReferenceTrace& r, double binWidth, std::optional<WindowKind> window) {
  // The timebase is tested first, so a reference that differs in both reports the timebase alone.
  if (!SameWidth(r.BinWidth, binWidth))
    return QCoreApplication::translate("kalvaro::Display", "another timebase: no \u0394");
  // A window unknown on either side is no mismatch.
  if (window && r.Window && *r.Window != *window)
    return QCoreApplication::translate("kalvaro::Display", "another window: no \u0394");
  return {};
}

}  // namespace

TColor MutedColor(TColor colour) {
  // Halfway to white.
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const TColor c = (colour >> shift) & 0xFF;
    // Adding 0xFF + 1 before halving rounds up: 0 becomes 128 and 255 stays 255, so white remains
    // white.
    out |= (((c + 0xFF + 1) / 2) & 0xFF) << shift;
  }
  return out;
}

std::optional<std::uint8_t> ReferenceTimebase(const ReferenceTrace& reference) {
  // The kept code counts only while its bin width agrees with the reference's own; otherwise the
  // codes are searched.
  if (reference.TimebaseCode &&
      SameWidth(BinWidthForCode(*reference.TimebaseCode), reference.BinWidth)) {
    return reference.TimebaseCode;
  }
  // Of several codes with the same bin width, the lowest is returned.
  for (int code = 0; code < 32; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (SameWidth(BinWidthForCode(c), reference.BinWidth)) return c;
  }
  return std::nullopt;
}

bool ShownReference(const std::vector<ReferenceTrace>& references) {
  return std::any_of(references.begin(), references.end(),
                     [](const ReferenceTrace& r) { return r.Shown && !r.Magnitude.empty(); });
}

std::optional<std::uint8_t> ReferenceGridTimebase(const std::vector<ReferenceTrace>& references) {
  for (const ReferenceTrace& r : references) {
    // The first shown reference decides alone: when no code has its bin width the result is empty,
    // even if a later reference has one.
    if (r.Shown && !r.Magnitude.empty()) return ReferenceTimebase(r);
  }
  return std::nullopt;
}

bool SameBins(const ReferenceTrace& reference, double binWidth, WindowKind window) {
  return Mismatch(reference, binWidth, window).isEmpty();
}

ReferenceLevel ReadReference(const ReferenceTrace& reference, const MarkerReading& live,
                             double binWidth, WindowKind window) {
  const QString mismatch = Mismatch(reference, binWidth, window);
  if (!mismatch.isEmpty()) return {std::nullopt, mismatch};
  const long long count = static_cast<long long>(reference.Magnitude.size());
  // Index into Magnitude: a live bin of 100 with FirstBin 90 reads element 10.
  const long long i = static_cast<long long>(live.Bin) - reference.FirstBin;
  if (i < 0 || i >= count)
    return {std::nullopt, QCoreApplication::translate("kalvaro::Display", "outside the reference")};
  // Refining needs a neighbour on both sides; at the reference's first or last bin the plain
  // magnitude is read below.
  if (live.Refined && i >= 1 && i + 1 < count) {
    // The live level is a refined peak: the reference's is refined the same
    // way at the same bin, over its own spectrum.
    SoundSpectrum s;
    s.Window = reference.Window.value_or(window);
    // The magnitudes go back to their own bin numbers, because LevelAtBin takes a whole spectrum;
    // whatever reaches past SoundBins is dropped.
    for (long long k = 0; k < count && reference.FirstBin + k < SoundBins; ++k) {
      s.Magnitude[static_cast<std::size_t>(reference.FirstBin + k)] =
          reference.Magnitude[static_cast<std::size_t>(k)];
    }
    return {Dbfs(LevelAtBin(s, live.Bin).Magnitude), {}};
  }
  return {Dbfs(reference.Magnitude[static_cast<std::size_t>(i)]), {}};
}

void DrawReferences(Plot& plot, const std::vector<ReferenceTrace>& references,
                    const ReferenceShift& shiftDb) {
  std::vector<double> levels;
  for (const ReferenceTrace& r : references) {
    if (!r.Shown || r.Magnitude.empty()) continue;
    // The buffer is reused, so it takes this reference's exact size and no levels of a longer one
    // before it remain.
    levels.resize(r.Magnitude.size());
    const double shift = shiftDb ? shiftDb(r) : 0.0;
    for (std::size_t k = 0; k < r.Magnitude.size(); ++k) levels[k] = Dbfs(r.Magnitude[k]) + shift;
    SpanDbGrafik(plot, plot.Span, levels, r.Colour, true, r.BinWidth, r.FirstBin);
  }
}

void DrawLinearReferences(Plot& plot, const std::vector<ReferenceTrace>& references,
                          double scale, const ReferenceShift& shiftDb) {
  // The lines must go into the picture itself: drawn over shown markers, they would be lost in
  // those places when the pixels kept beneath the markers are restored.
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  const double heightScale = canvas.Height() / static_cast<double>(PlotHeight);
  for (const ReferenceTrace& r : references) {
    if (!r.Shown || r.Magnitude.empty() || !(r.BinWidth > 0)) continue;
    // The shift in dB becomes a factor on the magnitude: 20 dB gives 10, no shift gives 1.
    const double factor = scale * std::pow(10.0, (shiftDb ? shiftDb(r) : 0.0) / 20);
    canvas.SetPenColor(r.Colour);
    canvas.SetPenStyle(PenStyle::Dash);
    bool started = false;
    for (int i = 0; i < TraceBins; ++i) {
      // With 2 Hz per bin in the view and 5 Hz in the reference, view bin 3 lies at 6 Hz and takes
      // reference bin 1 (6 / 5 = 1.2).
      const long j = std::lround(i * plot.BinWidth / r.BinWidth) - r.FirstBin;
      if (j < 0 || j >= static_cast<long>(r.Magnitude.size())) continue;
      const double v =
          std::min(std::trunc(r.Magnitude[static_cast<std::size_t>(j)] * factor), 255.0);
      // Clamped before the cast, since converting a double outside int's range is undefined. Value
      // 0 lies two rows above the canvas height.
      const int y = static_cast<int>(
          std::clamp(std::nearbyint(canvas.Height() - 2 - v * heightScale), -1e9, 1e9));
      const int x = plot.Span.ColumnOf(i * plot.BinWidth);
      if (started) {
        canvas.LineTo(x, y);
      } else {
        // The first point only moves the pen, so no line runs in from where the last trace ended.
        canvas.MoveTo(x, y);
        started = true;
      }
    }
    // The dash is set back so that it does not carry over to what is drawn next.
    canvas.SetPenStyle(PenStyle::Solid);
  }
}

ReferenceStatus ReferenceStatusOf(const std::vector<ReferenceTrace>& references, const Plot& plot,
                                  bool drawn, std::optional<WindowKind> liveWindow) {
  QStringList names;
  QStringList tips;
  for (const ReferenceTrace& r : references) {
    if (!r.Shown || r.Magnitude.empty()) continue;
    QString name = r.Name;
    if (drawn) {
      QString why = Mismatch(r, plot.BinWidth, liveWindow);
      const double low = r.FirstBin * r.BinWidth;
      // Frequency of the last bin: FirstBin 10 with 5 magnitudes at 2 Hz reaches from 20 to 28 Hz.
      const double high = (r.FirstBin + static_cast<double>(r.Magnitude.size()) - 1) * r.BinWidth;
      if (high < plot.Span.StartHz || low > plot.Span.StopHz) {
        const QString outside = QCoreApplication::translate("kalvaro::Display", "outside the span");
        // Both reasons can stand together, joined by a comma.
        why = why.isEmpty() ? outside : why + ", " + outside;
      }
      if (!why.isEmpty()) name += " (" + why + ")";
    }
    names << name;
    QStringList parts;
    if (!r.Channel.isEmpty()) parts << r.Channel;
    if (!r.Source.isEmpty()) parts << r.Source;
    // Parts that are not known are left out of the tooltip; bin width and unit always follow.
    if (r.Time.isValid()) parts << r.Time.toString("yyyy-MM-dd HH:mm:ss");
    if (r.Window) {
      parts << QCoreApplication::translate("kalvaro::Display", "%1 window")
                   .arg(
                       QCoreApplication::translate("kalvaro::Captions", InfoOf(*r.Window).Caption));
    }
    parts << QCoreApplication::translate("kalvaro::Display", "%1 per bin")
                 .arg(FrequencyLabel(r.BinWidth, 5, plot.DecimalSeparator).ToQString());
    parts << QCoreApplication::translate("kalvaro::Display", "kept in %1").arg(UnitSymbol(r.Unit));
    tips << r.Name + ": " + parts.join(", ");
  }
  if (names.isEmpty()) return {};
  QString text =
      (names.size() == 1 ? QCoreApplication::translate("kalvaro::Display", "Reference %1")
                         : QCoreApplication::translate("kalvaro::Display", "References %1"))
          .arg(names.join(", "));
  if (!drawn)
    text = QCoreApplication::translate("kalvaro::Display", "%1 (drawn in the dB view)").arg(text);
  return {text, tips.join('\n')};
}

}  // namespace kalvaro
