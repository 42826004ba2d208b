#include "display/frequency_label.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalvaro {
namespace {

// Writes |value| rounded to `digits` significant digits. The rounding works on
// the exact decimal expansion of the binary value, so 31.25 (exact) rounds up
// to 31.3 while 0.04884999... stays below the half it only appears to be.
void AppendNumber(LabelText& out, double value, int digits, QStringView separator) {
  if (value == 0) {
    out.Append(u'0');
    return;
  }
  if (!std::isfinite(value)) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (const char* p = buf; p != r.ptr; ++p) out.Append(static_cast<char16_t>(*p));
    return;
  }
  if (value < 0) {
    out.Append(u'-');
    value = -value;
  }
  if (digits < 1) digits = 1;

  // value = m * 2^(e - 53) with an integer m, so 53 - e fractional digits
  // hold it exactly: to_chars then has nothing left to round.
  int exponent = 0;
  std::frexp(value, &exponent);
  const int fraction_digits = exponent < 53 ? 53 - exponent : 0;
  // Up to 309 integer digits, up to 1126 fractional ones; one spare leading
  // digit takes a carry out of the first one.
  char text[1500];
  text[0] = '0';
  const auto r =
      std::to_chars(text + 1, text + sizeof text, value, std::chars_format::fixed, fraction_digits);
  if (r.ec != std::errc()) return;

  // Digits without the point; `point` is the count of integer digits.
  char* const first = text;
  char* end = r.ptr;
  char* dot = std::find(first, end, '.');
  std::size_t point = static_cast<std::size_t>(dot - first);
  if (dot != end) {
    std::copy(dot + 1, end, dot);
    --end;
  }
  const std::size_t count = static_cast<std::size_t>(end - first);

  std::size_t lead = 0;
  while (lead < count && first[lead] == '0') ++lead;
  const std::size_t keep_end = lead + static_cast<std::size_t>(digits);
  if (keep_end < count) {
    if (first[keep_end] >= '5') {
      std::size_t i = keep_end;
      while (i > 0) {
        --i;
        if (first[i] == '9') {
          first[i] = '0';
        } else {
          ++first[i];
          break;
        }
      }
    }
    for (std::size_t i = keep_end; i < count; ++i) first[i] = '0';
  }

  std::size_t start = 0;
  while (start + 1 < point && first[start] == '0') ++start;
  for (std::size_t i = start; i < point; ++i) out.Append(static_cast<char16_t>(first[i]));
  std::size_t last = count;
  while (last > point && first[last - 1] == '0') --last;
  if (last > point) {
    out.Append(separator.isEmpty() ? QStringView(u".") : separator);
    for (std::size_t i = point; i < last; ++i) out.Append(static_cast<char16_t>(first[i]));
  }
}

}  // namespace

LabelText FrequencyLabel(double f, int digits, QStringView decimalSeparator) {
  double number = f;
  QStringView unit = u" Hz";
  if (f >= 1000000) {
    number = f / 1000000;
    unit = u" MHz";
  } else if (f >= 1000) {
    number = f / 1000;
    unit = u" kHz";
  } else if (f >= 1 || f == 0) {
    unit = u" Hz";
  } else {
    number = f * 1000;
    unit = u" mHz";
  }
  LabelText label;
  AppendNumber(label, number, digits, decimalSeparator);
  label.Append(unit);
  return label;
}

LabelText FrequencyLabel(double f, int digits) {
  return FrequencyLabel(f, digits, SystemDecimalSeparator());
}

QString SystemDecimalSeparator() {
  QString separator = QLocale::system().decimalPoint();
  if (separator.isEmpty()) separator = QStringLiteral(".");
  return separator;
}

}  // namespace kalvaro
