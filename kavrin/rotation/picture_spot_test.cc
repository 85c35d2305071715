#include "kavrin/rotation/picture_spot.h"

#include <gtest/gtest.h>

#include "testing/fake_files.h"

namespace kavrin {
namespace {

// "123456789" and its CRC-32, the check value of the algorithm.
const std::string kBytes = "123456789";
constexpr uint32_t kCrc = 0xCBF43926;

FileFacts Archive() {
  FileFacts archive;
  archive.exists = true;
  archive.plain = true;
  archive.modified_ns = 1000;
  return archive;
}

// A picture extracted after the archive was last written.
FileFacts Fresh() {
  FileFacts picture;
  picture.exists = true;
  picture.plain = true;
  picture.size = kBytes.size();
  picture.modified_ns = 2000;
  return picture;
}

struct LeftoverCase {
  const char* what;
  void (*change)(FileFacts& picture, ListedMember& member);
  bool may_be_leftover;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.what; }

class MayBeLeftoverTest : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(MayBeLeftoverTest, Decides) {
  FileFacts picture = Fresh();
  ListedMember member{kBytes.size(), kCrc};
  GetParam().change(picture, member);
  EXPECT_EQ(MayBeLeftover(picture, member, Archive()), GetParam().may_be_leftover);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayBeLeftoverTest,
    ::testing::Values(
        LeftoverCase{"newer than the archive", [](FileFacts&, ListedMember&) {}, true},
        LeftoverCase{"as old as the archive",
                     [](FileFacts& p, ListedMember&) { p.modified_ns = 1000; }, true},
        LeftoverCase{"older than the archive",
                     [](FileFacts& p, ListedMember&) { p.modified_ns = 999; }, false},
        LeftoverCase{"another size", [](FileFacts& p, ListedMember&) { p.size = 10; }, false},
        LeftoverCase{"a symbolic link", [](FileFacts& p, ListedMember&) { p.link = true; },
                     false},
        LeftoverCase{"a second hard link",
                     [](FileFacts& p, ListedMember&) { p.other_names = true; }, false},
        LeftoverCase{"read-only", [](FileFacts& p, ListedMember&) { p.read_only = true; },
                     false},
        LeftoverCase{"another user's",
                     [](FileFacts& p, ListedMember&) { p.owner_kept = false; }, false},
        LeftoverCase{"no CRC-32 in the listing",
                     [](FileFacts&, ListedMember& m) { m.crc.reset(); }, false}));

TEST(LookAtPictureTest, FreeLeftoverOrInTheWay) {
  FakeFiles files;
  const ListedMember member{kBytes.size(), kCrc};
  EXPECT_EQ(LookAtPicture("B.RLE", &member, Archive(), files), PictureSpot::kFree);

  files.AddFile("B.RLE", kBytes);
  files.SetFacts("B.RLE", Fresh());
  EXPECT_EQ(LookAtPicture("B.RLE", &member, Archive(), files), PictureSpot::kLeftover);
  EXPECT_EQ(LookAtPicture("B.RLE", nullptr, Archive(), files), PictureSpot::kInTheWay);

  files.AddFile("B.RLE", "987654321");  // the same size, other bytes
  EXPECT_EQ(LookAtPicture("B.RLE", &member, Archive(), files), PictureSpot::kInTheWay);
}

}  // namespace
}  // namespace kavrin
