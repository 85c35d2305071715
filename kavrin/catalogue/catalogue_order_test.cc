/*
 * Checks that NormaliseNames strips spaces from catalogue entries and that SortCatalogue puts them
 * in unsigned byte order. Both tables share one case type: a catalogue is built from the given
 * entries, changed in place and compared whole with the expected ones. A randomised test then
 * compares the gap sort with std::sort on catalogues of up to 200 entries.
 */
#include "kavrin/catalogue/catalogue_order.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/text.h"

namespace kavrin {
namespace {

using Entries = std::vector<Text>;

// what names the case in failure output; given and expected are whole catalogues, so order and
// count are compared too.
struct OrderCase {
  const char* what;
  Entries given;
  Entries expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class NormaliseNamesTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NormaliseNamesTest, Table) {
  CatalogueList catalogue{GetParam().given};
  NormaliseNames(catalogue);
  EXPECT_EQ(catalogue.entries, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseNamesTest,
    ::testing::Values(
        OrderCase{"padded", {"AB      .RLE"}, {"AB.RLE"}},
        OrderCase{"full eight", {"LANDSCAP.RLE"}, {"LANDSCAP.RLE"}},
        OrderCase{"inner space", {"MY PIC  .RLE"}, {"MYPIC.RLE"}},
        OrderCase{"only the space goes", {"A\t\xff     .RLE"}, {"A\t\xff.RLE"}},
        OrderCase{"every entry", {"C       .RLE", "B       .RLE"}, {"C.RLE", "B.RLE"}}));

class SortCatalogueTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortCatalogueTest, Table) {
  CatalogueList catalogue{GetParam().given};
  SortCatalogue(catalogue);
  EXPECT_EQ(catalogue.entries, GetParam().expected);
}

// With three entries the one gap is 1: C A B becomes A C B, then A B C. Thirteen entries start at
// gap 6, so an error in the longer chains shows there.
INSTANTIATE_TEST_SUITE_P(
    Table, SortCatalogueTest,
    ::testing::Values(
        OrderCase{"one entry", {"B.RLE"}, {"B.RLE"}},
        OrderCase{"three", {"C.RLE", "A.RLE", "B.RLE"}, {"A.RLE", "B.RLE", "C.RLE"}},
        OrderCase{"full stop before letters",
                  {"B.RLE", "AB.RLE", "A.RLE"},
                  {"A.RLE", "AB.RLE", "B.RLE"}},
        OrderCase{"digits before letters", {"A.RLE", "9.RLE"}, {"9.RLE", "A.RLE"}},
        OrderCase{"underscore after Z", {"_.RLE", "Z.RLE", "A.RLE"}, {"A.RLE", "Z.RLE", "_.RLE"}},
        OrderCase{"bytes above 127 last", {"\x80.RLE", "Z.RLE"}, {"Z.RLE", "\x80.RLE"}},
        OrderCase{"two equal entries",
                  {"B.RLE", "A.RLE", "B.RLE", "A.RLE"},
                  {"A.RLE", "A.RLE", "B.RLE", "B.RLE"}},
        OrderCase{"reversed thirteen (gaps 6, 3, 1)",
                  {"M", "L", "K", "J", "I", "H", "G", "F", "E", "D", "C", "B", "A"},
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}}));

// Full catalogues of random names, repeats included, against the standard
// library's sort in the same byte order.
TEST(SortCatalogue, AgreesWithByteOrderOnFullCatalogues) {
  // A fixed seed repeats the same catalogues on every run, so a round number is enough to find a
  // failure again.
  std::mt19937 rng(7);
  // Bytes on both sides of the full stop and two above 127, which would sort first if chars were
  // compared as signed.
  const Text alphabet = "019AZ_-.~\x80\xff";
  for (int round = 0; round < 200; ++round) {
    // 1 to 200 entries; with one entry the gap is 0 and the sort does nothing.
    const int count = 1 + static_cast<int>(rng() % 200);
    CatalogueList catalogue;
    for (int k = 0; k < count; ++k) {
      Text name;
      // One to three characters out of eleven give few distinct names, so large catalogues are
      // likely to hold repeats.
      const int length = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < length; ++c) name += alphabet[rng() % alphabet.size()];
      catalogue.entries.push_back(name + ".RLE");
    }
    Entries expected = catalogue.entries;
    // std::sort is not stable, but entries that compare equal here are the same text, so their
    // order cannot make the results differ.
    std::sort(expected.begin(), expected.end(),
              [](const Text& a, const Text& b) { return CompareText(a, b) < 0; });
    SortCatalogue(catalogue);
    ASSERT_EQ(catalogue.entries, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace kavrin
