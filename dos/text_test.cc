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

// Every byte, at each place in the sixteen bytes taken at a time: only a-z
// change, as Python's bytes.upper() changes them.
TEST(TextTest, UpperCaseInPlaceChangesOnlyAToZAtAnyPlace) {
  Text all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (size_t shift = 0; shift < 16; ++shift) {
    Text text = Text(shift, '.') + all + all;
    UpperCaseInPlace(text);
    ASSERT_EQ(text.size(), shift + 512);
    for (size_t i = 0; i < text.size(); ++i) {
      const auto in = static_cast<unsigned char>(i < shift ? '.' : all[(i - shift) % 256]);
      const unsigned char out = in >= 'a' && in <= 'z' ? in - 'a' + 'A' : in;
      ASSERT_EQ(static_cast<unsigned char>(text[i]), out) << "byte " << int(in) << " shift " << shift;
    }
  }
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
