// The one formatter of numbers, for every medium: the plot, the panel, the
// status bar and the report on screen, and the CSV files. A number with its
// unit gets the same digits and rounding everywhere (correctly rounded from
// the binary value; a value that rounds to zero is written without a sign);
// only the decimal separator follows the medium: the locale's on screen, "."
// in a CSV, whose header carries the units. Qt-free.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace kalvaro {

// The decimal separator of a CSV file, whatever the locale.
inline constexpr std::string_view CsvSeparator = ".";

// Fixed notation with `decimals` decimals: "-42.8", "0.00".
std::string FixedText(double value, int decimals, std::string_view separator = CsvSeparator);
// The same with its unit after a space: "-42.8 dBFS", "12.30 dBV".
std::string FixedText(double value, int decimals, std::string_view unit,
                      std::string_view separator);
// Up to `digits` significant digits, no trailing zeros: "0.05", "25".
std::string SignificantText(double value, int digits, std::string_view separator = CsvSeparator);
// The shortest text that reads back as the same double: "0.1", "1953.125".
std::string ShortestText(double value, std::string_view separator = CsvSeparator);

// The shortest text into a buffer of a CSV writer: returns the end written,
// or `end` when it does not fit.
inline char* WriteShortest(char* at, char* end, double value) {
  const auto r = std::to_chars(at, end, value);
  return r.ec == std::errc() ? r.ptr : end;
}
// The same into a string.
void AppendShortest(std::string& out, double value);

}  // namespace kalvaro
