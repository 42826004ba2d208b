// The waveform itself: a record's samples over time, as the oscilloscope
// took them, with clipped samples (0 or 255) marked.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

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

}  // namespace kalvaro
