#include "kavrin/run/basic_text.h"

#include <gtest/gtest.h>

#include "testing/dos_code_of.h"

namespace kavrin {
namespace {

TEST(BasicTextTest, PartsCountFromOne) {
  const struct { Text text; int64_t start, length; Text mid; } cases[] = {
      {"HELLO", 2, 3, "ELL"},  {"HELLO", 1, 5, "HELLO"}, {"HELLO", 4, 10, "LO"},
      {"HELLO", 5, 1, "O"},    {"HELLO", 6, 1, ""},      {"HELLO", 100, 2, ""},
      {"HELLO", 3, 0, ""},     {"", 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Mid(c.text, c.start, c.length), c.mid) << c.text << " " << c.start;
  EXPECT_EQ(Mid("HELLO", 3), "LLO");
  EXPECT_EQ(Mid("HELLO", 6), "");
  EXPECT_EQ(Left("HELLO", 2), "HE");
  EXPECT_EQ(Left("HELLO", 9), "HELLO");
  EXPECT_EQ(Left("HELLO", 0), "");
  EXPECT_EQ(Right("HELLO", 2), "LO");
  EXPECT_EQ(Right("HELLO", 9), "HELLO");
  EXPECT_EQ(Right("HELLO", 0), "");
}

TEST(BasicTextTest, BadStartOrLengthIs5) {
  EXPECT_EQ(CodeOf([] { Mid("HELLO", 0, 1); }), 5);
  EXPECT_EQ(CodeOf([] { Mid("HELLO", -1, 1); }), 5);
  EXPECT_EQ(CodeOf([] { Mid("HELLO", 1, -1); }), 5);
  EXPECT_EQ(CodeOf([] { Mid("HELLO", 0); }), 5);
  EXPECT_EQ(CodeOf([] { Left("HELLO", -1); }), 5);
  EXPECT_EQ(CodeOf([] { Right("HELLO", -1); }), 5);
  EXPECT_EQ(CodeOf([] { Instr(0, "HELLO", "L"); }), 5);
}

TEST(BasicTextTest, InstrFindsFromTheStart) {
  const struct { int64_t start; Text text, pattern; int64_t at; } cases[] = {
      {1, "HELLO", "L", 3},    {4, "HELLO", "L", 4},    {5, "HELLO", "L", 0},
      {1, "HELLO", "LLO", 3},  {1, "HE", "HELLO", 0},   {1, "a.rle", ".RLE", 0},
      {1, "HELLO", "", 1},     {3, "HELLO", "", 3},     {6, "HELLO", "", 0},
      {9, "HELLO", "L", 0},    {1, "", "", 0},          {1, "", "A", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Instr(c.start, c.text, c.pattern), c.at) << c.start << " " << c.pattern;
}

TEST(BasicTextTest, JoinStopsAtTheTextLimit) {
  const Text half(16383, 'x');
  EXPECT_EQ(Join(half, half + "y").size(), 32767u);
  EXPECT_EQ(CodeOf([&] { Join(half + "y", half + "y"); }), 5);
  EXPECT_EQ(CodeOf([&] { Join(Text(32768, 'x'), ""); }), 5);
  EXPECT_EQ(Join("A", "B"), "AB");
}

}  // namespace
}  // namespace kavrin
