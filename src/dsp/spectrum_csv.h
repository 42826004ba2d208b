// The spectrum as a table for spreadsheets and scripts: one row per drawn bin
// with its frequency and folded magnitude, "." as the decimal separator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kalvaro/types.h"

namespace kalvaro {

inline constexpr std::string_view SpectrumCsvHeader = "bin,frequency_hz,magnitude\n";

// Rows k = 0..255 after the header: k, k * binWidth and the real part of
// spectrum[k] (the folded magnitude that is drawn, before the amplitude
// factor). Numbers are in their shortest round-trip form, whatever the locale.
//
// The bin and frequency columns depend on the bin width alone, which has one
// value per timebase code; the writer keeps them for the widths it has met,
// so that a table costs the formatting of its magnitudes only. About 270 KB:
// keep one per thread, on the heap.
class SpectrumCsvWriter {
 public:
  // The table, valid until the next call.
  std::string_view Format(const ComplexBuffer& spectrum, double binWidth);

  static constexpr int Rows = 256;
  // A number is at most 24 characters in its shortest form.
  static constexpr std::size_t MaxRow = 3 + 1 + 24 + 1 + 24 + 1;
  static constexpr std::size_t Capacity = SpectrumCsvHeader.size() + Rows * MaxRow;

 private:
  // "k,frequency," of every row, one after the other.
  struct Columns {
    double BinWidth = 0;
    std::array<char, Rows*(3 + 1 + 24 + 1)> Text{};
    std::array<std::uint16_t, Rows + 1> Start{};
  };
  static constexpr int Widths = 32;

  const Columns& ColumnsFor(double binWidth);

  std::array<Columns, Widths> columns_{};
  int used_ = 0;
  int next_ = 0;  // the slot to reuse once all are taken
  std::array<char, Capacity> text_{};
};

}  // namespace kalvaro
