#include "archive/member_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <vector>

namespace kavrin {
namespace {

TEST(ShownName, KeepsOnlyTheLastComponentOfAnyPath) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"SUNSET.RLE", "SUNSET.RLE"},
      {"pics/landscape.rle", "landscape.rle"},
      {"../../etc/EVIL.RLE", "EVIL.RLE"},
      {"/abs/ABS.RLE", "ABS.RLE"},
      {"C:DRIVE.RLE", "DRIVE.RLE"},
      {"sub\\BACK.RLE", "BACK.RLE"},
      {"searching zip: -X.RLE", " -X.RLE"},  // no listing line can pose as the archive line
      {"A\rB\x1A.RLE", "A?B?.RLE"},          // CR and Ctrl-Z would end the line or the file
      {"pics/", "pics\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.stored, false), c.shown) << c.stored;
}

TEST(ShownName, ConvertsOnlyNamesMarkedUtf8) {
  EXPECT_EQ(ShownName("caf\xC3\xA9.rle", true), "caf\x82.rle");
  EXPECT_EQ(ShownName("caf\x82.rle", false), "caf\x82.rle");
}

TEST(DosNameOf, UpperCasesAndCutsTo83) {
  EXPECT_EQ(DosNameOf("landscape.rle"), "LANDSCAP.RLE");
  EXPECT_EQ(DosNameOf("LANDSCAP.RLE"), "LANDSCAP.RLE");
  EXPECT_EQ(DosNameOf("pics/sunset.rle"), "SUNSET.RLE");
  EXPECT_EQ(DosNameOf("C:\\WINDOWS\\b.rle"), "B.RLE");
}

// What DOS makes of a name: upper case, the space and the characters a DOS
// name cannot hold left out, the last dot starting the extension.
TEST(DosFormOf, IsTheUpperCase83FormOfWhatDosNamesCanHold) {
  const struct {
    const char* shown;
    const char* form;
  } cases[] = {
      {"SUNSET.RLE", "SUNSET.RLE"},
      {"landscape1.rle", "LANDSCAP.RLE"},
      {"My Logo.rle", "MYLOGO.RLE"},
      {"a+b,c;d=e[f]g.rle", "ABCDEFG.RLE"},
      {"a|b<c>d\"e*f?.rle", "ABCDEF.RLE"},
      {"my.old.logo.rle", "MYOLDLOG.RLE"},
      {"x.rlex", "X.RLE"},
      {"it's(1)!.rle", "IT'S(1)!.RLE"},  // the punctuation DOS names hold
      {"{a}-@^_~.rle", "{A}-@^_~.RLE"},
      {"#$%&`.rle", "#$%&`.RLE"},
      {"caf\x82.rle", "CAF\x82.RLE"},  // code page 437 letters stay
      {"README", "README"},
      {"X", "X"},
      {"trailing.", "TRAILING"},
      {"+.rle", ".RLE"},  // nothing left of the base: numbered later
      {".rle", ".RLE"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"...", ""},
      {"  ", ""},
      {"PICS\\", ""},  // a folder entry
  };
  for (const auto& c : cases) EXPECT_EQ(DosFormOf(c.shown), c.form) << c.shown;
}

TEST(DosFormOf, NamesLongerThanAnyFileNameHaveNone) {
  EXPECT_EQ(DosFormOf(Text(kLongestName - 4, 'a') + ".rle"), "AAAAAAAA.RLE");
  EXPECT_EQ(DosFormOf(Text(kLongestName - 3, 'a') + ".rle"), "");
  EXPECT_EQ(DosFormOf(Text(65535 - 4, 'a') + ".rle"), "");
}

struct UniqueCase {
  const char* what;
  std::vector<Text> shown;
  std::vector<Text> dos;
};

void PrintTo(const UniqueCase& c, std::ostream* os) { *os << c.what; }

class UniqueDosNamesTest : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(UniqueDosNamesTest, Table) {
  EXPECT_EQ(UniqueDosNames(GetParam().shown), GetParam().dos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UniqueDosNamesTest,
    ::testing::Values(
        UniqueCase{"names that cut alike: the later ones numbered in archive order",
                   {"a.rle", "landscape1.rle", "landscape2.rle", "landscape3.rle", "z.rle"},
                   {"A.RLE", "LANDSCAP.RLE", "LANDSC~1.RLE", "LANDSC~2.RLE", "Z.RLE"}},
        UniqueCase{"names differing in case only", {"b.rle", "B.RLE"}, {"B.RLE", "B~1.RLE"}},
        UniqueCase{"a member's own name is never another's number",
                   {"landscape1.rle", "landscape2.rle", "LANDSC~1.RLE"},
                   {"LANDSCAP.RLE", "LANDSC~2.RLE", "LANDSC~1.RLE"}},
        UniqueCase{"an 8.3 name keeps it though a long one comes first",
                   {"landscape.rle", "LANDSCAP.RLE"},
                   {"LANDSCAP.RLE", "LANDSC~1.RLE"}},
        UniqueCase{"nothing left of the base: always numbered",
                   {"+.rle", "?.rle", "==.bmp"},
                   {"~1.RLE", "~2.RLE", "~1.BMP"}},
        UniqueCase{"ten clashes: the number takes a character more of the base",
                   {"photograph01.rle", "photograph02.rle", "photograph03.rle",
                    "photograph04.rle", "photograph05.rle", "photograph06.rle",
                    "photograph07.rle", "photograph08.rle", "photograph09.rle",
                    "photograph10.rle", "photograph11.rle"},
                   {"PHOTOGRA.RLE", "PHOTOG~1.RLE", "PHOTOG~2.RLE", "PHOTOG~3.RLE",
                    "PHOTOG~4.RLE", "PHOTOG~5.RLE", "PHOTOG~6.RLE", "PHOTOG~7.RLE",
                    "PHOTOG~8.RLE", "PHOTOG~9.RLE", "PHOTO~10.RLE"}},
        UniqueCase{"members without a DOS name stay without",
                   {"pics\\", "..", "A.RLE"},
                   {"", "", "A.RLE"}}));

TEST(MembersNamed, TakesTheDosNameInAnyCaseElseTheExactStoredOrShownName) {
  const std::vector<MemberName> members = {
      {"pics/landscape1.rle", "landscape1.rle", "LANDSCAP.RLE"},
      {"pics/landscape2.rle", "landscape2.rle", "LANDSC~1.RLE"},
      {"LANDSCAP.RLE", "LANDSCAP.RLE", "LANDSC~2.RLE"},
      {"dup.rle", "dup.rle", "DUP.RLE"},
      {"dup.rle", "dup.rle", "DUP~1.RLE"},
      {"pics/", "pics\\", ""},
      {"a/long name.rle", "long name.rle", "LONGNAME.RLE"},
      {"b/long name.rle", "long name.rle", "LONGNA~1.RLE"},
  };
  const struct {
    const char* request;
    std::vector<size_t> found;
  } cases[] = {
      {"landscape2.rle", {1}},
      {"pics/landscape2.rle", {1}},
      {"landsc~1.rle", {1}},
      {"C:\\ANY\\LANDSC~1.RLE", {1}},
      {"LANDSCAPE2.RLE", {}},  // a long name is never cut to 8.3
      {"Landscape2.rle", {}},
      // One's DOS name, the other's stored name: the DOS name, as listed.
      {"LANDSCAP.RLE", {0}},
      {"dup.rle", {3}},
      {"long name.rle", {6, 7}},  // no DOS name, two shown names
      {"DUP~1.RLE", {4}},
      {"pics\\", {5}},
      {"", {}},
      {"NOPE.RLE", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(MembersNamed(members, c.request), c.found) << c.request;
}

// FindMembers must find what MembersNamed finds over every member's
// UniqueDosNames name, under the same names: for every name a member can
// be asked by and for near misses, on tables with clashes.
TEST(FindMembers, FindsWhatMembersNamedFindsOverEveryDosName) {
  struct Stored {
    Text bytes;
    bool utf8 = false;
  };
  std::vector<std::vector<Stored>> tables = {
      {{"a.rle"}, {"pics/landscape1.rle"}, {"landscape2.rle"}, {"x/landscape3.rle"}, {"z.rle"}},
      {{"landscape1.rle"}, {"landscape2.rle"}, {"LANDSC~1.RLE"}},
      {{"landscape.rle"}, {"LANDSCAP.RLE"}, {"pics/LANDSCAP.RLE"}},
      {{"+.rle"}, {"?.rle"}, {"==.bmp"}, {"~1.RLE"}},
      {{"photograph01.rle"}, {"photograph02.rle"}, {"photograph03.rle"}, {"photograph04.rle"},
       {"photograph05.rle"}, {"photograph06.rle"}, {"photograph07.rle"}, {"photograph08.rle"},
       {"photograph09.rle"}, {"photograph10.rle"}, {"photograph11.rle"}, {"photograph12.bmp"},
       {"PHOTO~10.RLE"}},
      {{"pics/"}, {".."}, {"A.RLE"}, {"a.rle"}},
      {{"dup.rle"}, {"dup.rle"}, {"DUP.RLE"}, {"dup.bmp"}, {"dup"}, {"DUP~1"}, {"dup"}},
      {{"caf\xC3\xA9.rle", true}, {"CAF\x82.RLE"}, {"caf\x82.rle", true}},
      {{"longname1.rle"}, {"longname2.bmp"}, {"LONGNA~1.BMP"}, {"longname3.bmp"}},
  };
  // Two names cut alike eleven times each: from ~10 on, the numbers of
  // PHOTOGRA.RLE and PHOTOXYZ.RLE take the same five characters of base.
  std::vector<Stored> photos;
  for (int i = 10; i < 21; ++i) {
    photos.push_back({"photograph" + std::to_string(i) + ".rle"});
    photos.push_back({"photoxyz" + std::to_string(i) + ".rle"});
  }
  photos.push_back({"PHOTO~11.RLE"});
  tables.push_back(photos);
  const std::vector<Text> misses = {"",       "NOPE.RLE",     "LANDSC~3.RLE", "~1.RLE", "~3.RLE",
                                    "X~0.RLE", "PHOTO~11.RLE", "LONGNA~2.BMP", "DUP~2",
                                    "PHOTO~12.RLE", "PHOTO~99.RLE"};
  for (const std::vector<Stored>& table : tables) {
    std::vector<Text> shown;
    for (const Stored& s : table) shown.push_back(ShownName(s.bytes, s.utf8));
    const std::vector<Text> dos = UniqueDosNames(shown);
    std::vector<MemberName> members;
    for (size_t i = 0; i < table.size(); ++i) members.push_back({table[i].bytes, shown[i], dos[i]});
    std::vector<Text> requests = misses;
    for (const MemberName& m : members) {
      Text lower = m.dos;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      requests.insert(requests.end(), {m.stored, m.shown, m.dos, lower, "C:\\X\\" + m.dos});
    }
    const auto stored_name = [&](size_t i) { return StoredName{table[i].bytes, table[i].utf8}; };
    for (const Text& request : requests) {
      const std::vector<size_t> expected = MembersNamed(members, request);
      const std::vector<FoundMember> found = FindMembers(table.size(), stored_name, request);
      std::vector<size_t> indices;
      for (const FoundMember& f : found) {
        indices.push_back(f.index);
        EXPECT_EQ(f.name.stored, members[f.index].stored) << request;
        EXPECT_EQ(f.name.shown, members[f.index].shown) << request;
        EXPECT_EQ(f.name.dos, members[f.index].dos) << request;
      }
      EXPECT_EQ(indices, expected) << request << " among " << table.size() << " from "
                                   << table[0].bytes;
    }
  }
}

TEST(WithZipExtension, AddsZipOnlyWhenTheFileNameHasNoExtension) {
  EXPECT_EQ(WithZipExtension("\\WINDOWS\\RLE\\RLE"), "\\WINDOWS\\RLE\\RLE.ZIP");
  EXPECT_EQ(WithZipExtension("\\MY.DIR\\RLE"), "\\MY.DIR\\RLE.ZIP");
  EXPECT_EQ(WithZipExtension("C:RLE"), "C:RLE.ZIP");
  EXPECT_EQ(WithZipExtension("rle.zip"), "rle.zip");
  EXPECT_EQ(WithZipExtension("PICS.OLD"), "PICS.OLD");
}

}  // namespace
}  // namespace kavrin
