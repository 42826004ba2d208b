#include "kalvaro/types.h"

#include <gtest/gtest.h>

namespace kalvaro {
namespace {

// The binary layout matters: a ComplexValue is two doubles, real part first.
TEST(SharedTypes, SizesAndStatusBits) {
  EXPECT_EQ(sizeof(ComplexValue), 16u);
  EXPECT_EQ(sizeof(ComplexBuffer), 32768u);
  EXPECT_EQ(sizeof(SampleBlock), 2050u);
  ScopeStatus s{};
  EXPECT_FALSE(IsDigitalMode(s));
  s[5] = 0xEF;
  EXPECT_FALSE(IsDigitalMode(s));
  s[5] = 0x10;
  EXPECT_TRUE(IsDigitalMode(s));
  s[3] = 0x25;
  EXPECT_EQ(TimebaseCode(s), 0x25);
}

}  // namespace
}  // namespace kalvaro
