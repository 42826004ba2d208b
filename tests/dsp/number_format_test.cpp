// The one formatter: the same digits and rounding in every medium, only the
// decimal separator differs (the locale's on screen, "." in a CSV).
#include "dsp/number_format.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvaro {
namespace {

TEST(NumberFormatTest, FixedDigitsAndRounding) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {-42.84, 1, "-42.8"},  {-42.85, 1, "-42.9"},  // -42.85 is -42.850000000000001 in binary
      {0.125, 2, "0.12"},    {0.375, 2, "0.38"},    // exact ties go to the even digit
      {2.5, 0, "2"},         {3.5, 0, "4"},         {1953.125, 3, "1953.125"},
      {-0.04, 1, "0.0"},     {-0.0, 2, "0.00"},     // a zero after rounding has no sign
      {-0.06, 1, "-0.1"},    {100, 0, "100"},       {1e-7, 3, "0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FixedText(c.value, c.decimals), c.text);
  }
}

TEST(NumberFormatTest, TheSeparatorFollowsTheMediumAlone) {
  for (const double v : {-42.84, 0.0, 12.3456, -1e-9, 987654.321}) {
    SCOPED_TRACE(v);
    std::string csv = FixedText(v, 2);
    std::string screen = FixedText(v, 2, ",");
    const std::size_t dot = csv.find('.');
    ASSERT_NE(dot, std::string::npos);
    csv[dot] = ',';
    EXPECT_EQ(screen, csv);
    EXPECT_EQ(FixedText(v, 2, "dBFS", ","), screen + " dBFS");
  }
  EXPECT_EQ(FixedText(-3.25, 1, "dBV", CsvSeparator), "-3.2 dBV");
  EXPECT_EQ(FixedText(7, 0, "dB", ","), "7 dB");
}

TEST(NumberFormatTest, SignificantAndShortest) {
  EXPECT_EQ(SignificantText(0.05, 6), "0.05");
  EXPECT_EQ(SignificantText(25, 6), "25");
  EXPECT_EQ(SignificantText(1.23456789, 6), "1.23457");
  EXPECT_EQ(SignificantText(1.5, 6, ","), "1,5");
  EXPECT_EQ(ShortestText(0.1), "0.1");
  EXPECT_EQ(ShortestText(1953.125, ","), "1953,125");
  std::string out = "x=";
  AppendShortest(out, -2.5);
  EXPECT_EQ(out, "x=-2.5");
}

}  // namespace
}  // namespace kalvaro
