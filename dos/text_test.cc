#include "dos/text.h"

#include <string>

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(TextTest, UpperCaseChangesOnlyAToZ) {
  EXPECT_EQ(UpperCase("abc xyz.rle"), "ABC XYZ.RLE");
  // The neighbours of a-z and code page 437 letters stay.
  EXPECT_EQ(UpperCase("`@[{\x81\x84\xa4"), "`@[{\x81\x84\xa4");
}

TEST(TextTest, TrimSpacesRemovesOnlySpaces) {
  const struct { Text in, out; } cases[] = {
      {"  A B  ", "A B"}, {"\tA\t", "\tA\t"}, {"   ", ""}, {"", ""}, {"A", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(c.in), c.out) << c.in;
}

TEST(TextTest, CompareTextUsesUnsignedBytesAndPrefixes) {
  const struct { Text a, b; int sign; } cases[] = {
      {"A", "B", -1},      {"B", "A", 1},       {"AB", "ABC", -1}, {"", "A", -1},
      {"ABC", "ABC", 0},   {"\x80", "\x7f", 1}, {"a", "B", 1},     {"A.RLE", "A1.RLE", -1},
  };
  for (const auto& c : cases) {
    const int got = CompareText(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace kavrin
