// The waveform itself: a record's samples over time, as the oscilloscope
// took them, with clipped samples (0 or 255) marked.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "dsp/volts.h"
#include "dsp/window_function.h"
#include "kalvaro/record.h"
#include "kalvaro/types.h"

namespace kalvaro {

// One waveform to draw: its 2048 codes, the bin width of its timebase (which
// gives the time between samples) and its name.
struct TimeTrace {
  QString Name;
  double BinWidth = 1.0;
  std::array<std::uint8_t, 2048> Codes{};
};

// The fixed layout of a time picture, so that a reader finds the samples:
// panel p (from 0) starts at Top + p * PanelHeight; within it code c lies on
// row Top + p * PanelHeight + (255 - c); column x (from Left) holds samples
// 2x and 2x + 1 and is drawn from the lowest to the highest of them and of
// sample 2x - 1, so that the trace is joined from column to column.
struct TimePngLayout {
  static constexpr int Left = 60;
  static constexpr int Top = 24;
  static constexpr int Columns = 1024;
  static constexpr int PanelHeight = 256 + 44;
  static constexpr int Right = 20;
};

inline constexpr std::uint32_t TimeTraceColour = 0xFF008000;    // green, as channel 1
inline constexpr std::uint32_t ClippedSampleColour = 0xFFFF0000;  // red

// The waveforms one panel each, top to bottom in the order given: the level
// axis in codes (0..255), the time axis from each one's timebase, the name
// above the panel; a sample at 0 or 255 drawn red in its column.
QImage TimePicture(const std::vector<TimeTrace>& traces);

// The window's time view: the record shown, as the mode draws it (channel 1,
// channel 2, both one panel each, or the difference of the two), over a time
// axis from the timebase and a level axis in codes or, with vertical
// settings, volts; optionally the window function drawn over each panel; two
// time markers. Drawn at any size; TimeViewLayout says where every sample lies.

// What a panel shows: one channel's codes, or channel 1's less channel 2's.
enum class TimePanelKind { Ch1, Ch2, Difference };

struct TimeViewInput {
  ChannelMode Mode = ChannelMode::Ch1;
  // The samples of channel 1 and 2 (indices 0..2047); a channel the mode
  // draws must be there.
  const SampleBlock* Ch1 = nullptr;
  const SampleBlock* Ch2 = nullptr;
  double BinWidth = 1.0;  // of the record's timebase: 2048 samples last 1 / BinWidth
  // The level axis in volts at the probe tip (the difference on channel 1's
  // settings); none: in codes.
  std::optional<std::array<VerticalSettings, 2>> Volts;
  // The window function over each panel, 0 at its bottom, 1 at its top.
  std::optional<WindowKind> Window;
  // The time markers A (left click) and B (right click), as sample indices.
  std::array<std::optional<int>, 2> Markers{};
  QString DecimalSeparator = QStringLiteral(".");
};

// The panels of a mode, top to bottom.
std::vector<TimePanelKind> TimePanelsOf(ChannelMode mode);

// The layout of a time view `size` pixels large with `panels` panels: the
// plot columns from Left, Columns wide (at most 2048); panel p's rows from
// PanelTop(p), PanelRows high. Column x holds samples FirstSample(x) to
// FirstSample(x + 1) - 1 and is drawn from the lowest to the highest of them
// and of the sample before them, so that the trace is joined; a level v of a
// panel ranging Low..High lies on row PanelTop(p) + round((High - v) x
// (PanelRows - 1) / (High - Low)).
class TimeViewLayout {
 public:
  TimeViewLayout(QSize size, int panels);
  static constexpr int Left = 64;
  static constexpr int Right = 12;
  static constexpr int Top = 8;
  static constexpr int AxisHeight = 18;  // below each panel: its time labels
  int Columns() const { return columns_; }
  int Panels() const { return panels_; }
  int PanelRows() const { return rows_; }
  int PanelTop(int panel) const { return Top + panel * (rows_ + AxisHeight + PanelGap); }
  int FirstSample(int column) const;
  // The column of a sample, and the sample a press in pixel column `x` means
  // (the middle of its column's samples, clamped to the record).
  int ColumnOf(int sample) const;
  int SampleAt(int x) const;
  int RowOf(int panel, double level, double low, double high) const;
  // A panel's range of levels, in codes: 0..255, or -255..255 for the difference.
  static std::pair<double, double> RangeOf(TimePanelKind kind);

 private:
  static constexpr int PanelGap = 6;
  int columns_;
  int panels_;
  int rows_;
};

// Channel 2 in blue here: red marks the clipped samples.
inline constexpr std::uint32_t TimeChannel2Colour = 0xFF0000C0;
inline constexpr std::uint32_t TimeWindowColour = 0xFFFF8C00;    // orange
inline constexpr std::uint32_t TimeMarkerColours[2] = {0xFF0000FF, 0xFF9400D3};  // A blue, B violet

// The labels of a panel's level axis `rows` high: each at a level in codes,
// with its value (codes, or volts at the probe tip) and text.
struct TimeLevelTick {
  double Level = 0;
  double Value = 0;
  QString Text;
};
std::vector<TimeLevelTick> TimeLevelTicks(const TimeViewInput& input, TimePanelKind kind, int rows);

// The time view as a picture of `size`, white behind.
QImage TimeViewPicture(const TimeViewInput& input, QSize size);

// The time of a sample, 2048 samples over 1 / binWidth seconds.
double SampleTime(int sample, double binWidth);
// "0.5 ms", "12.3 µs": a time with its unit, 3 significant digits.
QString TimeText(double seconds, const QString& separator = QStringLiteral("."));

// What the readout under the view says of the markers: each one's time and the
// level of each panel's sample there (in codes, and in volts with vertical
// settings), then their Δt and 1/Δt; empty without a marker. Untranslated
// words come from `words` (for the window's languages).
struct TimeMarkerWords {
  QString Codes = QStringLiteral("codes");
  QString Delta = QStringLiteral("\u0394t %1, 1/\u0394t %2");
};
QString TimeMarkerText(const TimeViewInput& input, const TimeMarkerWords& words = {});

}  // namespace kalvaro
