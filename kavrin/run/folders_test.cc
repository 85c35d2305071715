#include "kavrin/run/folders.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"

namespace kavrin {
namespace {

TEST(CollapseBackslashesTest, EveryRunBecomesOne) {
  RunState state;
  EXPECT_EQ(CollapseBackslashes("\\\\A\\\\\\B\\C\\\\", state), "\\A\\B\\C\\");
  EXPECT_EQ(CollapseBackslashes("", state), "");
  EXPECT_EQ(state.StepNumber, step::kStart);
}

struct FolderCase {
  Text windows;
  Text logos;
  Text windows_dir;
  Text logo_dir;
};

class SettingsForFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SettingsForFoldersTest, ReadsThemAsTheFolderWordsDo) {
  const FolderCase& c = GetParam();
  const Settings settings = SettingsForFolders(c.windows, c.logos);
  EXPECT_EQ(settings.WindowsDir, c.windows_dir);
  EXPECT_EQ(settings.LogoDir, c.logo_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsForFoldersTest,
    ::testing::Values(FolderCase{"", "", "\\WINDOWS\\", "\\WINDOWS\\RLE\\"},
                      FolderCase{"c:\\win31", "", "C:\\WIN31\\", "\\WINDOWS\\RLE\\"},
                      FolderCase{"", "D:\\\\PICS\\\\", "\\WINDOWS\\", "D:\\PICS\\"},
                      FolderCase{"C:", "C:\\", "C:\\", "C:\\"},
                      FolderCase{"d:/win/", "", "D:\\WIN\\", "\\WINDOWS\\RLE\\"}));

TEST(SettingsForFolders, APathFillingTheTextLimitIs5) {
  try {
    SettingsForFolders(Text(kMaxTextLength, 'A'), "");
    FAIL() << "no DosError";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kIllegalFunctionCall);
  }
}

}  // namespace
}  // namespace kavrin
