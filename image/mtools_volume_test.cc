#include "image/mtools_volume.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// mdir -a ::/ ::/NOPE ::/LONGFO~1 as GNU mtools 4.0.32 printed it, ::/NOPE
// missing: a long name beside its short one, a short name in lower case.
constexpr char kListing[] =
    " Volume in drive : has no label\n"
    " Volume Serial Number is 2A18-9B53\n"
    "Directory for ::/\n"
    "\n"
    "WINDOWS      <DIR>     2026-12-31  19:53 \n"
    "LONGFO~1     <DIR>     2026-12-31  19:53  Long folder name\n"
    "KAVRIN   JNL       84 2026-12-31  19:53 \n"
    "        3 files                  84 bytes\n"
    "\n"
    "Directory for ::/LONGFO~1\n"
    "\n"
    ".            <DIR>     2026-12-31  19:53 \n"
    "..           <DIR>     2026-12-31  19:53 \n"
    "PICTUR~1 RLE     50000 2026-12-31  19:53  Picture one.rle\n"
    "lower    rle     50000 2026-12-31  19:53 \n"
    "README            1 234 2026-12-31  19:53 \n"
    "        4 files             101 234 bytes\n"
    "                          1 206 272 bytes free\n";

TEST(ParseMdirListing, GivesEachFolderItsFilesByShortName) {
  const FolderFiles files =
      ParseMdirListing(kListing, {"\\", "\\NOPE", "\\LONGFO~1"}, {"\\NOPE"});
  const FolderFiles expected = {{"\\", {"KAVRIN.JNL"}},
                                {"\\LONGFO~1", {"PICTUR~1.RLE", "LOWER.RLE", "README"}}};
  EXPECT_EQ(files, expected);
}

TEST(MtoolsPath, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(MtoolsPath("\\WINDOWS\\WIN.COM"), "::/WINDOWS/WIN.COM");
  EXPECT_EQ(MtoolsPath("\\"), "::/");
}

}  // namespace
}  // namespace kavrin
