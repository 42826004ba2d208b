/*
 * Formats the spectrum as CSV text in the caller's buffer, without allocating.
 */
#include "spectrum_csv.h"

#include <algorithm>
#include <charconv>

#include "display/trace.h"

namespace kalvaro {
namespace {

// A row is at most 3 + 1 + 24 + 1 + 24 + 1 characters.
constexpr std::size_t MaxRow = 3 + 1 + 24 + 1 + 24 + 1;
// With 256 bins this is 27 + 256 * 54 = 13851 characters; the loop below relies on it, as it
// checks neither to_chars nor the room for separators.
static_assert(SpectrumCsvHeader.size() + TraceBins * MaxRow <= SpectrumCsvCapacity);

}  // namespace

std::string_view FormatSpectrumCsv(const ComplexBuffer& spectrum, double binWidth,
                                   SpectrumCsvBuffer& out) {
  char* p = std::copy(SpectrumCsvHeader.begin(), SpectrumCsvHeader.end(), out.data());
  char* const end = out.data() + out.size();
  for (int k = 0; k < TraceBins; ++k) {
    p = std::to_chars(p, end, k).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, k * binWidth).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, spectrum[k].re).ptr;
    *p++ = '\n';
  }
  // The view points into out and lasts only until that buffer is reused.
  return {out.data(), static_cast<std::size_t>(p - out.data())};
}

}  // namespace kalvaro
