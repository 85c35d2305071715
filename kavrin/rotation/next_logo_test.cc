#include "kavrin/rotation/next_logo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct ChoiceCase {
  const char* what;
  std::vector<Text> catalogue;
  Text remembered;
  int expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class ChooseNextLogoTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseNextLogoTest, Table) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChooseNextLogo(CatalogueList{c.catalogue}, c.remembered), c.expected);
}

const std::vector<Text> kABC = {"A.RLE", "B.RLE", "C.RLE"};

INSTANTIATE_TEST_SUITE_P(
    Table, ChooseNextLogoTest,
    ::testing::Values(
        ChoiceCase{"empty comment: the first", kABC, "", 1},
        ChoiceCase{"after the first", kABC, "A.RLE", 2},
        ChoiceCase{"in the middle", kABC, "B.RLE", 3},
        ChoiceCase{"after the last: wraps", kABC, "C.RLE", 1},
        ChoiceCase{"naming no entry: the second", kABC, "X.RLE", 2},
        ChoiceCase{"spaces around the comment", kABC, "  B.RLE ", 3},
        ChoiceCase{"spaces only: no entry", kABC, "   ", 2},
        ChoiceCase{"lower-case comment", kABC, "b.rle", 3},
        ChoiceCase{"a tab is not trimmed", kABC, "B.RLE\t", 2},
        ChoiceCase{"a whole path is no entry", kABC, "ICS\\RLE.ZIP - B.RLE", 2},
        ChoiceCase{"one entry, its own name", {"A.RLE"}, "A.RLE", 1},
        ChoiceCase{"one entry, another name", {"A.RLE"}, "X.RLE", 1},
        ChoiceCase{"one entry, no comment", {"A.RLE"}, "", 1},
        ChoiceCase{"equal entries: the one after them", {"A.RLE", "A.RLE", "B.RLE"}, "A.RLE", 3},
        ChoiceCase{"names that cut alike: the rotation goes on past them",
                   {"A.RLE", "LANDSCAP.RLE", "LANDSCAP.RLE", "Z.RLE"}, "LANDSCAP.RLE", 4},
        ChoiceCase{"equal entries at the end: wraps", {"A.RLE", "B.RLE", "B.RLE"}, "B.RLE", 1},
        ChoiceCase{"all entries equal", {"A.RLE", "A.RLE"}, "A.RLE", 1},
        ChoiceCase{"equal entries after the remembered one stay", {"A.RLE", "B.RLE", "B.RLE"},
                   "A.RLE", 2}));

}  // namespace
}  // namespace kavrin
