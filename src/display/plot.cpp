#include "display/plot.h"

#include <utility>

#include "display/frequency_label.h"

namespace kalvaro {

Plot::Plot() : Plot(SystemDecimalSeparator()) {}

Plot::Plot(QString decimalSeparator)
    : DecimalSeparator(decimalSeparator.isEmpty() ? QStringLiteral(".")
                                                  : std::move(decimalSeparator)) {}

}  // namespace kalvaro
