#include "archive/listing.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "archive/member_names.h"
#include "kavrin/platform/value.h"

namespace kavrin {
namespace {

// The listing as the utility reads it: lines end at CR, are upper-cased,
// an archive line holds "SEARCHING ZIP:" and a dash at column 14 or later,
// a member line a ".RLE" from column 62 on, its size in the first seven
// columns and its name after the nearest space to the left.
struct ReadBack {
  std::optional<Text> comment;
  std::vector<std::pair<Text, float>> members;  // base name, size
};

std::vector<Text> LinesOf(const Text& listing) {
  std::vector<Text> lines;
  size_t start = 0;
  for (size_t cr; (cr = listing.find('\r', start)) != Text::npos; start = cr + 1) {
    lines.push_back(listing.substr(start, cr - start));
    if (cr + 1 < listing.size() && listing[cr + 1] == '\n') ++cr;
  }
  EXPECT_EQ(start, listing.size()) << "the last line lacks its CR LF";
  return lines;
}

ReadBack Read(const Text& listing) {
  ReadBack read;
  for (const Text& raw : LinesOf(listing)) {
    const Text line = UpperCase(raw);
    if (line.find("SEARCHING ZIP:") != Text::npos) {
      const size_t dash = line.find('-', 13);
      if (dash != Text::npos) {
        read.comment = line.substr(dash + 2);
        continue;
      }
    }
    const size_t r = line.find(".RLE", 61);
    if (r == Text::npos) continue;
    const size_t space = line.rfind(' ', r - 1);
    EXPECT_NE(space, Text::npos) << line;
    read.members.emplace_back(line.substr(space + 1, r - space - 1), Val(line.substr(0, 7)));
  }
  return read;
}

MemberEntry Member(const Text& name, uint64_t size) {
  MemberEntry m;
  m.name = name;
  m.size = size;
  m.compressed_size = size / 2;
  m.method = 8;
  m.crc = 0xDEADBEEF;
  return m;
}

TEST(FormatListing, EveryMemberReadsBackWithItsNameAndSize) {
  const struct {
    Text name;
    uint64_t size;
    Text base;  // as read back
  } cases[] = {
      {"A.RLE", 47608, "A"},
      {".RLE", 0, ""},
      {"landscape.rle", 47609, "LANDSCAPE"},
      {"BIG.RLE", 9'999'999, "BIG"},
      {"HUGE.RLE", 10'000'000, "HUGE"},
      {"HUGER.RLE", 123'456'789, "HUGER"},
      {"MAX.RLE", std::numeric_limits<uint64_t>::max(), "MAX"},
  };
  std::vector<MemberEntry> members;
  for (const auto& c : cases) members.push_back(Member(c.name, c.size));
  const ReadBack read = Read(FormatListing(ArchiveLine("RLE.ZIP", "", false), members));

  EXPECT_FALSE(read.comment.has_value());
  ASSERT_EQ(read.members.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(read.members[i].first, cases[i].base);
    const float size = read.members[i].second;
    if (cases[i].size <= 9'999'999) {
      EXPECT_EQ(size, static_cast<float>(cases[i].size)) << cases[i].name;
    } else {  // whatever its form, it must stay above the limit
      EXPECT_GE(size, 1e7f) << cases[i].name;
      EXPECT_LE(size, static_cast<float>(cases[i].size)) << cases[i].name;
    }
  }
}

TEST(FormatListing, NoOtherLinePosesAsAMemberOrTheArchiveLine) {
  // An empty archive has only the frame: heading, rules and total.
  const Text listing = FormatListing(ArchiveLine("RLE.ZIP", "", false), {});
  const ReadBack read = Read(listing);
  EXPECT_TRUE(read.members.empty());
  EXPECT_FALSE(read.comment.has_value());
  // A member whose name looks like a listing heading is still one member.
  const ReadBack one =
      Read(FormatListing(ArchiveLine("RLE.ZIP", "", false), {Member("Searching .RLE", 5)}));
  ASSERT_EQ(one.members.size(), 1u);
  EXPECT_EQ(one.members[0].first, "");
}

TEST(ArchiveLine, CarriesTheCommentsFirstLineAfterTheDash) {
  const struct {
    Text comment;
    bool has_comment;
    std::optional<Text> read;
  } cases[] = {
      {"B.RLE", true, "B.RLE"},
      {"b.rle\r\nsecond line", true, "B.RLE"},
      {"C.RLE\nsecond", true, "C.RLE"},
      {"\r\nonly later lines", true, ""},  // the separator stays, so the comment reads empty
      {"A-B.RLE", true, "A-B.RLE"},        // the first dash is the separator
      {"X\x1A"
       "Y.RLE",
       true, "X?Y.RLE"},  // Ctrl-Z would end the listing file
      {"", false, std::nullopt},
      // The reader takes lines of up to 32,767 bytes: "Searching ZIP: RLE.ZIP - "
      // leaves 32,742 for the comment. A longer one is not shown at all, so it
      // names no picture and the rotation starts again from the first.
      {Text(32742, 'A'), true, Text(32742, 'A')},
      {Text(32743, 'A'), true, std::nullopt},
      {"B.RLE" + Text(65530, ' '), true, std::nullopt},
      {"B.RLE\r\n" + Text(65000, 'x'), true, "B.RLE"},  // only the first line counts
  };
  for (const auto& c : cases) {
    const Text listing = FormatListing(ArchiveLine("RLE.ZIP", c.comment, c.has_comment), {});
    for (const Text& line : LinesOf(listing)) EXPECT_LE(line.size(), 32767u);
    EXPECT_TRUE(listing.starts_with("Searching ZIP: RLE.ZIP")) << listing;
    EXPECT_EQ(Read(listing).comment, c.read) << c.comment.substr(0, 40);
  }
}

// Every member is listed once under its own DOS name; one that has none
// (a name longer than any file name, a folder entry) has no line, and the
// total counts the lines shown.
TEST(UnderDosNames, ListsEachMemberOnceUnderItsDosName) {
  const Text listing = FormatListing(
      ArchiveLine("RLE.ZIP", "", false),
      UnderDosNames({Member("landscape1.rle", 10), Member(Text(65531, 'x') + ".rle", 20),
                     Member("landscape2.rle", 30), Member("pics\\", 0),
                     Member("My Logo.rle", 40)}));
  const std::vector<std::pair<Text, float>> expected = {
      {"LANDSCAP", 10}, {"LANDSC~1", 30}, {"MYLOGO", 40}};
  EXPECT_EQ(Read(listing).members, expected);
  EXPECT_NE(listing.find("3 files\r\n"), Text::npos) << listing;
  for (const Text& line : LinesOf(listing)) EXPECT_LT(line.size(), 100u);
}

// A listing made one member at a time from stored names is the one
// UnderDosNames gives under the shown names: forms in rising order or not,
// a clash first, in the middle or last, a member with no base, no form, a
// folder in its stored name, or a form shaped like the number an earlier
// clash would take.
TEST(UnderDosNames, ListedOneMemberAtATimeAlike) {
  std::vector<Text> many;
  for (int i = 0; i < 1000; ++i) many.push_back("pic" + std::to_string(10000 + i) + ".rle");
  many.push_back("pics/PIC10005.RLE");
  const std::vector<std::vector<Text>> tables = {
      {},
      {"a.rle", "b.rle", "c.rle"},
      {"c.rle", "b.rle", "a.rle"},
      {"pics/", "b.rle", "c.rle", "a.rle", "d.rle", "c.rle"},
      {"landscape1.rle", "x/landscape2.rle", "x.rle"},
      {".rle", "a.rle", ".rle"},
      {"a.rle", "A.RLE"},
      {"landscape1.rle", "LANDSC~1.RLE", "landscape2.rle", "landscape3.rle"},
      {"landscape1.rle", Text(65531, 'x') + ".rle", "pics/", "..", "C:landscape2.rle",
       "My Logo.rle", "ctrl\x01.rle"},
      many,
  };
  for (const std::vector<Text>& names : tables) {
    std::vector<MemberEntry> shown;
    for (size_t i = 0; i < names.size(); ++i) {
      shown.push_back(Member(ShownName(names[i], false), 100 + i));
    }
    const Text archive_line = ArchiveLine("RLE.ZIP", "A.RLE", true);
    Text one_at_a_time;
    WriteListing(
        archive_line, names.size(),
        [&](size_t i) {
          StoredMember m{shown[i], StoredName{names[i], false}};
          m.fields.name.clear();
          return m;
        },
        [&](std::string_view piece) { one_at_a_time += piece; });
    EXPECT_EQ(one_at_a_time, FormatListing(archive_line, UnderDosNames(shown)))
        << names.size() << " members from " << (names.empty() ? "" : names[0]);
  }
}

TEST(SizeField, FitsSevenColumns) {
  for (uint64_t size : {uint64_t{0}, uint64_t{9'999'999}, uint64_t{10'000'000},
                        uint64_t{99'999'999}, std::numeric_limits<uint64_t>::max()}) {
    EXPECT_LE(SizeField(size).size(), 7u) << size;
  }
}

}  // namespace
}  // namespace kavrin
