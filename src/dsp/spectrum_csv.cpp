/*
 * Builds the table row by row from two parts: a stored "k,frequency," text and the magnitude,
 * which is formatted anew on each call. Format asks ColumnsFor for the stored text, copies each
 * row's piece into text_, adds the real part and returns a view of that buffer. The buffers are
 * sized for the longest numbers, so the results of to_chars go unchecked.
 */
#include "dsp/spectrum_csv.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kalvaro {

const SpectrumCsvWriter::Columns& SpectrumCsvWriter::ColumnsFor(double binWidth) {
  for (int i = 0; i < used_; ++i) {
    // Compared as bits: one slot per value, whatever the value.
    if (std::memcmp(&columns_[i].BinWidth, &binWidth, sizeof binWidth) == 0) return columns_[i];
  }
  int slot = used_;
  if (used_ < Widths) {
    ++used_;
  } else {
    // All 32 slots are taken: they are overwritten in turn, the oldest first.
    slot = next_;
    next_ = (next_ + 1) % Widths;
  }
  Columns& c = columns_[slot];
  c.BinWidth = binWidth;
  char* const begin = c.Text.data();
  char* const end = begin + c.Text.size();
  char* p = begin;
  for (int k = 0; k < Rows; ++k) {
    c.Start[k] = static_cast<std::uint16_t>(p - begin);
    p = std::to_chars(p, end, k).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, k * binWidth).ptr;
    *p++ = ',';
  }
  c.Start[Rows] = static_cast<std::uint16_t>(p - begin);
  return c;
}

std::string_view SpectrumCsvWriter::Format(const ComplexBuffer& spectrum, double binWidth) {
  const Columns& columns = ColumnsFor(binWidth);
  char* const begin = text_.data();
  char* const end = begin + text_.size();
  char* p = std::copy(SpectrumCsvHeader.begin(), SpectrumCsvHeader.end(), begin);
  for (int k = 0; k < Rows; ++k) {
    p = std::copy(columns.Text.data() + columns.Start[k],
                  columns.Text.data() + columns.Start[k + 1], p);
    p = std::to_chars(p, end, spectrum[k].re).ptr;
    *p++ = '\n';
  }
  return {begin, static_cast<std::size_t>(p - begin)};
}

}  // namespace kalvaro
