// Frequency texts with their unit ("976.56 kHz", "500 mHz") as the grid and
// the markers show them, in a fixed buffer so that a redraw allocates nothing.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>

namespace kalvaro {

// A short text held in place. Appends beyond the capacity are dropped.
struct LabelText {
  static constexpr std::size_t Capacity = 400;
  std::array<char16_t, Capacity> Chars{};
  std::size_t Size = 0;

  void Append(char16_t c) {
    if (Size < Capacity) Chars[Size++] = c;
  }
  void Append(QStringView s) {
    for (QChar c : s) Append(c.unicode());
  }
  QStringView View() const { return QStringView(Chars.data(), static_cast<qsizetype>(Size)); }
  QString ToQString() const { return View().toString(); }
};

// The frequency f (Hz, f >= 0) in " MHz" from 1 MHz, " kHz" from 1 kHz, " Hz"
// from 1 Hz and for 0, " mHz" below 1 Hz, with `digits` significant digits
// (halves away from zero, trailing zeros dropped, never an exponent).
LabelText FrequencyLabel(double f, int digits, QStringView decimalSeparator);
// The same with the decimal separator of the user's locale.
LabelText FrequencyLabel(double f, int digits);

// The user's decimal separator ("." where the locale gives none).
QString SystemDecimalSeparator();

}  // namespace kalvaro
