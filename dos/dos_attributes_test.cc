/*
 * Checks the read-only rule twice: on bare mode values, then on real files in a temporary folder,
 * where a refusal shows up as code 75 and no refusal as 0.
 */
#include "dos/dos_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

TEST(DosAttributesTest, ReadOnlyMeansNoWriteBitAtAll) {
  struct Case {
    mode_t mode;
    bool read_only;
  };
  // One write bit for anyone clears the attribute: 0464 has only the group's, 0446 only the
  // others'.
  for (const Case& c : {Case{0444, true}, Case{0555, true}, Case{0000, true}, Case{04555, true},
                        Case{0644, false}, Case{0200, false}, Case{0464, false},
                        Case{0446, false}}) {
    EXPECT_EQ(IsReadOnly(S_IFREG | c.mode), c.read_only) << std::oct << c.mode;
  }
}

// Root writes through permission bits; the attribute stops it all the same.
TEST(DosAttributesTest, RefuseReadOnlyFollowsLinksAndIgnoresMissingFiles) {
  TempFolder folder;
  folder.Write("LOCKED.TXT", "x");
  folder.Write("OPEN.TXT", "x");
  ASSERT_EQ(chmod(folder.Path("LOCKED.TXT").c_str(), 0444), 0);
  // The target is relative, so it resolves in the link's own folder, to the locked file.
  ASSERT_EQ(symlink("LOCKED.TXT", folder.Path("LINK").c_str()), 0);
  EXPECT_EQ(CodeOf([&] { RefuseReadOnly(folder.Path("LOCKED.TXT")); }), 75);
  EXPECT_EQ(CodeOf([&] { RefuseReadOnly(folder.Path("LINK")); }), 75);
  EXPECT_EQ(CodeOf([&] { RefuseReadOnly(folder.Path("OPEN.TXT")); }), 0);
  EXPECT_EQ(CodeOf([&] { RefuseReadOnly(folder.Path("MISSING.TXT")); }), 0);
}

}  // namespace
}  // namespace kavrin
