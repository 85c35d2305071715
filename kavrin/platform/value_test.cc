#include "kavrin/platform/value.h"

#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct ValCase {
  std::string text;
  float expected;
};

class ValTest : public ::testing::TestWithParam<ValCase> {};

TEST_P(ValTest, ReadsTheLeadingNumber) {
  const ValCase& c = GetParam();
  EXPECT_EQ(Val(c.text), c.expected) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValTest,
    ::testing::Values(
        // The size column of a listing line.
        ValCase{"  47608", 47608.0f}, ValCase{"  47609", 47609.0f},
        ValCase{"     0 ", 0.0f}, ValCase{"1234567", 1234567.0f},
        // No number at the start.
        ValCase{"", 0.0f}, ValCase{"ABC", 0.0f}, ValCase{" SIZE 1", 0.0f},
        ValCase{".", 0.0f}, ValCase{"+", 0.0f}, ValCase{"-", 0.0f},
        ValCase{"E5", 0.0f}, ValCase{"--5", 0.0f}, ValCase{"+-5", 0.0f},
        // Blanks before and inside the number.
        ValCase{" \t\r\n12", 12.0f}, ValCase{"1 2 3", 123.0f},
        ValCase{"1\t2\r3\n4", 1234.0f}, ValCase{"- 5", -5.0f},
        ValCase{"1 . 5", 1.5f}, ValCase{"1E 2", 100.0f},
        // Signs and the point.
        ValCase{"-5", -5.0f}, ValCase{"+5", 5.0f}, ValCase{"1.5", 1.5f},
        ValCase{".5", 0.5f}, ValCase{"5.", 5.0f}, ValCase{"1.2.3", 1.2f},
        ValCase{"0.1", 0.1f}, ValCase{"-0", 0.0f},
        // The exponent, after E or D in either case.
        ValCase{"1E3", 1000.0f}, ValCase{"1e3", 1000.0f},
        ValCase{"1D3", 1000.0f}, ValCase{"1d3", 1000.0f},
        ValCase{"1E+2", 100.0f}, ValCase{"25E-2", 0.25f},
        ValCase{"1E", 1.0f}, ValCase{"1E-", 1.0f}, ValCase{"1E2E3", 100.0f},
        ValCase{"1E+-2", 1.0f}, ValCase{"1E2.5", 100.0f},
        // Stops at the first byte that cannot go on.
        ValCase{"47609XX", 47609.0f}, ValCase{"12-3", 12.0f},
        ValCase{"1,000", 1.0f}, ValCase{"7\x1a" "9", 7.0f},
        ValCase{std::string("3\0" "4", 3), 3.0f},
        // Single precision: 2^24 + 1 is not a single.
        ValCase{"16777217", 16777216.0f},
        // Out of range: saturated, or gone to zero.
        ValCase{"9E99999", FLT_MAX}, ValCase{"-9E99", -FLT_MAX},
        ValCase{"1" + std::string(60, '0'), FLT_MAX},
        ValCase{"1E-99", 0.0f}, ValCase{"." + std::string(60, '0') + "1", 0.0f},
        ValCase{"9E99999999999999999999", FLT_MAX}));

TEST(ValTest, ZeroHasNoSign) { EXPECT_FALSE(std::signbit(Val("-0"))); }

}  // namespace
}  // namespace kavrin
