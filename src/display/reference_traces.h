// Reference traces: spectra kept to compare the live ones against (before and
// after a change on the bench), drawn in a muted dashed style under the live
// traces of the dB view. A reference is a frozen spectrum that says what it is:
// the window and bin width it was analysed with, the unit it was shown in, the
// channel and source of its record and when that came in. It is drawn at its
// own frequencies, and read against a live trace only on the same bins.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "display/marker_readout.h"
#include "display/plot.h"
#include "dsp/volts.h"
#include "dsp/window_function.h"

namespace kalvaro {

inline constexpr int MaxReferences = 4;

struct ReferenceTrace {
  QString Name;                  // "14:03:12 ch1" or "before.csv ch1"
  double BinWidth = 1.0;         // Hz per bin of its spectrum
  int FirstBin = 0;              // the bin of Magnitude[0]
  std::vector<double> Magnitude; // 1 is a full-scale sine
  TColor Colour = 0;             // muted: drawn under the live traces
  bool Shown = true;
  // What it was made from; unknown for a table of an older version.
  std::optional<WindowKind> Window;
  std::optional<std::uint8_t> TimebaseCode;
  LevelUnit Unit = LevelUnit::Dbfs;  // the unit the window showed when it was kept
  QString Channel;                   // "ch1", "ch2", "ch1-ch2"
  QString Source;                    // "scope", the waveform file's name, or the table's
  QDateTime Time;                    // when its record came in (invalid: not known)
};

// A lighter shade of a trace colour, for its references.
TColor MutedColor(TColor colour);

// The timebase code whose bin width a reference has (its own code when it
// kept one), if any has.
std::optional<std::uint8_t> ReferenceTimebase(const ReferenceTrace& reference);
// Whether any reference is shown; the timebase of the first one shown: the
// grid the references are drawn on before any record came in.
bool ShownReference(const std::vector<ReferenceTrace>& references);
std::optional<std::uint8_t> ReferenceGridTimebase(const std::vector<ReferenceTrace>& references);

// Whether a reference lies on the bins of a live spectrum of that bin width
// and window: only then is it read against it.
bool SameBins(const ReferenceTrace& reference, double binWidth, WindowKind window);

// The reference's level (dBFS) where a live reading of a spectrum on the same
// bins was taken: at the reading's bin, refined as the live level was, so a
// reference of the unchanged spectrum reads the same level to the last bit.
// Without a value, the reason ("another timebase", "outside the reference").
struct ReferenceLevel {
  std::optional<double> Dbfs;
  QString Reason;
};
ReferenceLevel ReadReference(const ReferenceTrace& reference, const MarkerReading& live,
                             double binWidth, WindowKind window);

// The shown references over the picture, dashed in their colours at their own
// frequencies, under whatever is drawn next; each lifted by `shiftDb` of it
// (none: as kept), to lie on another channel's scale.
using ReferenceShift = std::function<double(const ReferenceTrace&)>;
void DrawReferences(Plot& plot, const std::vector<ReferenceTrace>& references,
                    const ReferenceShift& shiftDb = {});
// The same in the linear view: bin i of the view (its frequency i x the
// plot's bin width) at the reference's nearest bin, its magnitude times
// `scale` (the view's height of a magnitude of 1) and the shift, drawn as the
// linear trace draws its bin values (at most 255).
void DrawLinearReferences(Plot& plot, const std::vector<ReferenceTrace>& references,
                          double scale, const ReferenceShift& shiftDb = {});

// What the status bar says of the shown references: a line naming them, each
// with what keeps it from being read against the live trace ("another
// timebase: no Δ", "outside the span"), and a tooltip with all they are
// (source, time, window, bin width, unit). Empty with no reference shown.
struct ReferenceStatus {
  QString Text;
  QString Tip;
};
// `drawn`: the view shows them (the dB view always, the linear view over a
// live trace); otherwise the line says they are drawn in the dB view.
ReferenceStatus ReferenceStatusOf(const std::vector<ReferenceTrace>& references, const Plot& plot,
                                  bool drawn, std::optional<WindowKind> liveWindow);

}  // namespace kalvaro
