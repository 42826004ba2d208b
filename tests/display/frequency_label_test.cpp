#include "display/frequency_label.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "pixels.h"

namespace kalvaro {
namespace {

using testing::Str;

TEST(FrequencyLabel, UnitsDigitsAndRounding) {
  const struct {
    double f;
    int digits;
    const char* text;
  } cases[] = {
      {0, 5, "0 Hz"},
      {0.5, 5, "500 mHz"},
      {12.5, 5, "12.5 Hz"},
      {1000, 5, "1 kHz"},
      {2500000, 5, "2.5 MHz"},
      {976562.5, 5, "976.56 kHz"},
      {976562.5, 3, "977 kHz"},
      {999.999, 5, "1000 Hz"},  // carry out of the first digit; the unit stays
      {1, 3, "1 Hz"},
      {0.999, 3, "999 mHz"},
      {999999, 3, "1000 kHz"},
      // halves go away from zero, for values that are exact halves in binary
      {31.25, 3, "31.3 Hz"},
      {2.5, 1, "3 Hz"},
      {0.000125, 2, "0.13 mHz"},
      {0.048828125, 3, "48.8 mHz"},
      // and decimal literals just below a half are not rounded up
      {1.0005, 4, "1 Hz"},
      {2.675, 3, "2.67 Hz"},
      {100.05, 4, "100 Hz"},
      // digits beyond P become zeros, never an exponent
      {123456, 3, "123 kHz"},
      {1234567, 3, "1.23 MHz"},
      {1.2345e15, 3, "1230000000 MHz"},
      {1e-7, 3, "0.0001 mHz"},
      {0.0000488, 3, "0.0488 mHz"},
      {97656.25, 3, "97.7 kHz"},
      {1074218.75, 3, "1.07 MHz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.f << " with " << c.digits << " digits");
    EXPECT_EQ(Str(FrequencyLabel(c.f, c.digits, u".").View()), c.text);
  }
}

TEST(FrequencyLabel, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(Str(FrequencyLabel(12.5, 5, u",").View()), "12,5 Hz");
  EXPECT_EQ(Str(FrequencyLabel(976562.5, 5, u",").View()), "976,56 kHz");
  EXPECT_EQ(Str(FrequencyLabel(0.0000488, 3, u",").View()), "0,0488 mHz");
  EXPECT_EQ(Str(FrequencyLabel(2000, 3, u",").View()), "2 kHz");
  EXPECT_EQ(Str(FrequencyLabel(12.5, 5, u"").View()), "12.5 Hz");
  EXPECT_EQ(Str(FrequencyLabel(12.5, 5).View()),
            "12" + QLocale::system().decimalPoint().toStdString() + "5 Hz");
}

}  // namespace
}  // namespace kalvaro
