#include "archive/member_names.h"

#include <gtest/gtest.h>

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

TEST(IsPlainFileName, RefusesNamesThatLeaveOrNameTheFolder) {
  for (const char* name : {"", ".", "..", "...", "PICS\\"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  for (const char* name : {"A.RLE", ".RLE", "X"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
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
