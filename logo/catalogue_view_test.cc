#include "logo/catalogue_view.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"

namespace kavrin {
namespace {

using Place = MemberVerdict::Place;

struct Member {
  const char* name;
  uint64_t size = 1000;
};

std::vector<MemberEntry> Members(const std::vector<Member>& list) {
  std::vector<MemberEntry> members;
  for (const Member& m : list) {
    MemberEntry e;
    e.name = m.name;
    e.size = m.size;
    e.compressed_size = m.size / 2;
    e.method = 8;
    members.push_back(e);
  }
  return members;
}

// Names as the archive gives them: stored as shown, DOS names made unique.
std::vector<MemberName> Names(const std::vector<MemberEntry>& members) {
  std::vector<Text> shown;
  for (const MemberEntry& m : members) shown.push_back(m.name);
  const std::vector<Text> dos = UniqueDosNames(shown);
  std::vector<MemberName> names;
  for (size_t i = 0; i < shown.size(); ++i) names.push_back({shown[i], shown[i], dos[i]});
  return names;
}

CatalogueView View(const Text& line, const std::vector<Member>& list) {
  const std::vector<MemberEntry> members = Members(list);
  return ViewCatalogue(line, members, Names(members));
}

struct ViewCase {
  const char* name;
  std::vector<Member> members;
  const char* comment;  // nullptr: the archive has none
  std::vector<Text> rotation;
  int current;
  int next;
  // Per member: where it goes, and for kLeftOut the start of the reason.
  std::vector<std::pair<Place, std::string>> verdicts;
};

class ViewCatalogueTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewCatalogueTest, SeesWhatTheRunSees) {
  const ViewCase& c = GetParam();
  const Text line = ArchiveLine("RLE.ZIP", c.comment ? c.comment : "", c.comment != nullptr);
  const CatalogueView view = View(line, c.members);
  EXPECT_EQ(view.rotation.entries, c.rotation);
  EXPECT_EQ(view.current, c.current);
  EXPECT_EQ(view.next, c.next);
  ASSERT_EQ(view.members.size(), c.verdicts.size());
  for (size_t i = 0; i < c.verdicts.size(); ++i) {
    SCOPED_TRACE(c.members[i].name);
    EXPECT_EQ(view.members[i].place, c.verdicts[i].first);
    EXPECT_EQ(view.members[i].reason.substr(0, c.verdicts[i].second.size()), c.verdicts[i].second);
  }
}

const auto kIn = std::make_pair(Place::kInRotation, std::string());
const auto kIgnored = std::make_pair(Place::kIgnored, std::string("not an .RLE name"));
std::pair<Place, std::string> LeftOut(const char* why) { return {Place::kLeftOut, why}; }

INSTANTIATE_TEST_SUITE_P(
    Table, ViewCatalogueTest,
    ::testing::Values(
        ViewCase{"OrderedAfterTheComment", {{"B.RLE"}, {"A.RLE"}, {"C.RLE"}}, "A.RLE",
                 {"A.RLE", "B.RLE", "C.RLE"}, 1, 2, {kIn, kIn, kIn}},
        ViewCase{"NoCommentStartsAtTheFirst", {{"B.RLE"}, {"A.RLE"}}, nullptr,
                 {"A.RLE", "B.RLE"}, 0, 1, {kIn, kIn}},
        ViewCase{"LastWrapsToFirst", {{"A.RLE"}, {"B.RLE"}, {"C.RLE"}}, "c.rle",
                 {"A.RLE", "B.RLE", "C.RLE"}, 3, 1, {kIn, kIn, kIn}},
        ViewCase{"CommentInSpaces", {{"A.RLE"}, {"B.RLE"}, {"C.RLE"}}, "  B.RLE ",
                 {"A.RLE", "B.RLE", "C.RLE"}, 2, 3, {kIn, kIn, kIn}},
        ViewCase{"UnknownCommentGivesTheSecond", {{"A.RLE"}, {"B.RLE"}, {"C.RLE"}}, "GONE.RLE",
                 {"A.RLE", "B.RLE", "C.RLE"}, 0, 2, {kIn, kIn, kIn}},
        ViewCase{"SizeLimitIsInclusive", {{"A.RLE", 47608}, {"B.RLE", 47609}}, nullptr,
                 {"A.RLE"}, 0, 1, {kIn, LeftOut("too large: 47,609 bytes")}},
        ViewCase{"LongNameCutToEight", {{"landscape.rle"}, {"a.rle"}}, nullptr,
                 {"A.RLE", "LANDSCAP.RLE"}, 0, 1, {kIn, kIn}},
        // The tools leave out of a DOS name what it cannot hold; the null
        // device is a DOS name the run refuses.
        ViewCase{"NamesTheCommandsMustNotSee", {{"A|B.RLE"}, {"NUL.RLE"}, {"OK.RLE"}}, nullptr,
                 {"AB.RLE", "OK.RLE"}, 0, 1, {kIn, LeftOut("a name kavrin refuses"), kIn}},
        ViewCase{"OtherNamesAreNotLookedAt", {{"README.TXT"}, {"A.RLE"}}, nullptr, {"A.RLE"}, 0,
                 1, {kIgnored, kIn}},
        ViewCase{"NamesThatCutAlikeAreNumbered",
                 {{"landscape1.rle"}, {"landscape2.rle"}, {"a.rle"}}, "A.RLE",
                 {"A.RLE", "LANDSCAP.RLE", "LANDSC~1.RLE"}, 1, 2, {kIn, kIn, kIn}},
        // A.RLE is the first member's DOS name and the second's stored
        // name: as listed, it extracts the first, A~1.RLE the second.
        ViewCase{"ADosNameThatIsAnothersStoredName", {{"a.rle"}, {"A.RLE"}}, nullptr,
                 {"A.RLE", "A~1.RLE"}, 0, 1, {kIn, kIn}},
        ViewCase{"NoDosName", {{"..."}, {"A.RLE"}}, nullptr, {"A.RLE"}, 0, 1,
                 {LeftOut("no name DOS can hold"), kIn}},
        ViewCase{"EmptyArchive", {}, nullptr, {}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewCatalogue, TakesTwoHundredPictures) {
  std::vector<Member> list;
  std::vector<std::string> names;
  for (int i = 0; i < 201; ++i) names.push_back("P" + std::to_string(1000 + i) + ".RLE");
  for (const std::string& n : names) list.push_back({n.c_str()});
  const CatalogueView view = View(ArchiveLine("RLE.ZIP", "", false), list);
  EXPECT_EQ(view.rotation.count(), 200);
  EXPECT_EQ(view.members[199].place, Place::kInRotation);
  EXPECT_EQ(view.members[200].place, Place::kLeftOut);
  EXPECT_EQ(view.members[200].reason, "past the first 200 pictures kavrin takes");
}

TEST(ViewCatalogue, ArchiveLineEndingInItsDashFailsAsTheRunDoes) {
  EXPECT_THROW(View("Searching ZIP: RLE.ZIP -\r\n", {}), DosError);
}

struct NextCase {
  std::vector<Text> rotation;
  int position;
  std::optional<Text> comment;
};

class CommentForNextTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(CommentForNextTest, IsTheEntryBefore) {
  const NextCase& c = GetParam();
  EXPECT_EQ(CommentForNext(CatalogueList{c.rotation}, c.position), c.comment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommentForNextTest,
    ::testing::Values(NextCase{{"A.RLE", "B.RLE", "C.RLE"}, 2, "A.RLE"},
                      NextCase{{"A.RLE", "B.RLE", "C.RLE"}, 3, "B.RLE"},
                      NextCase{{"A.RLE", "B.RLE", "C.RLE"}, 1, "C.RLE"},
                      NextCase{{"A.RLE"}, 1, "A.RLE"},
                      NextCase{{"A.RLE", "B.RLE"}, 3, std::nullopt},
                      NextCase{{"A.RLE", "B.RLE"}, 0, std::nullopt}));

}  // namespace
}  // namespace kavrin
