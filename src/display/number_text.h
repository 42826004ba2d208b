// The one formatter's numbers (dsp/number_format.h) as texts for the screen,
// with the decimal separator the plot shows (the locale's).
#pragma once

#include <QString>
#include <string_view>

#include "dsp/number_format.h"

namespace kalvaro {

// Fixed notation with `decimals` decimals: "-42,8".
inline QString NumberText(double value, int decimals, const QString& separator) {
  return QString::fromStdString(FixedText(value, decimals, separator.toStdString()));
}
// The same with its unit after a space: "-42,8 dBFS".
inline QString NumberText(double value, int decimals, std::string_view unit,
                          const QString& separator) {
  return QString::fromStdString(FixedText(value, decimals, unit, separator.toStdString()));
}

}  // namespace kalvaro
