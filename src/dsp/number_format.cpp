/*
 * Turns doubles into text with std::to_chars, which ignores the C locale, and then swaps the "."
 * for the caller's separator. Counts of decimals or digits outside the supported range are
 * clamped, not refused, and the functions that return a string give an empty one if the conversion
 * fails.
 */
#include "dsp/number_format.h"

#include <algorithm>
#include <charconv>

namespace kalvaro {
namespace {

// A zero that lost its digits to the rounding ("-0.00") shows no sign.
std::string Unsigned0(std::string text) {
  if (text.starts_with('-') &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string WithSeparator(std::string text, std::string_view separator) {
  if (separator == ".") return text;
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}

}  // namespace

std::string FixedText(double value, int decimals, std::string_view separator) {
  // The longest text fits: the largest double has 309 digits before the point, so with a sign, the
  // point and 30 decimals it takes 341 characters.
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                               std::clamp(decimals, 0, 30));
  if (r.ec != std::errc()) return {};
  // The sign goes first, since Unsigned0 knows only "." as the separator: "-0,00" would keep its
  // minus.
  return WithSeparator(Unsigned0(std::string(buffer, r.ptr)), separator);
}

std::string FixedText(double value, int decimals, std::string_view unit,
                      std::string_view separator) {
  std::string text = FixedText(value, decimals, separator);
  text += ' ';
  text += unit;
  return text;
}

std::string SignificantText(double value, int digits, std::string_view separator) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                               std::clamp(digits, 1, 17));
  if (r.ec != std::errc()) return {};
  return WithSeparator(std::string(buffer, r.ptr), separator);
}

std::string ShortestText(double value, std::string_view separator) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (r.ec != std::errc()) return {};
  return WithSeparator(std::string(buffer, r.ptr), separator);
}

void AppendShortest(std::string& out, double value) {
  // The shortest form of a double takes at most 24 characters, so it fits.
  char buffer[32];
  out.append(buffer, WriteShortest(buffer, buffer + sizeof buffer, value));
}

}  // namespace kalvaro
