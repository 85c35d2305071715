// An installed Kavrin works with nothing set but its drive: `kavrin` on its
// own finds the interpreter and the archive tools in its private folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

TEST(Installed, RotatesWithNothingElseSet) {
  if (!HaveProgram("zip") || !HaveProgram("unzip")) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive prefix;
  const RunResult installed =
      Shell("cmake --install '" KAVRIN_BUILD_DIR "' --prefix '" + prefix.root() + "'");
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  for (const char* file : {"bin/kavrin", "bin/kavrin-samplegen", "libexec/kavrin/kvcmd",
                           "libexec/kavrin/pkzip", "libexec/kavrin/pkzip-add", "libexec/kavrin/pkunzip",
                           "libexec/kavrin/kavrin-tone",
                           "share/man/man1/kavrin.1"})
    EXPECT_TRUE(prefix.Exists(file)) << file;
  EXPECT_FALSE(prefix.Exists("bin/kvcmd")) << "the companion programs stay off the PATH";
  // The archive tools are the interpreter's executable, under their names.
  for (const char* tool : {"pkzip", "pkunzip"}) {
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(prefix.Path(std::string("libexec/kavrin/") + tool),
                                            error),
              "kvcmd")
        << tool;
  }

  TempDrive drive;
  InstallationLayout layout;
  const std::string picture_b = LogoBytes(200, 2);
  layout.pictures = {{"A.RLE", LogoBytes(200, 1)}, {"B.RLE", picture_b}};
  layout.comment = "A.RLE";
  MakeInstallation(drive, layout);
  RunOptions options;
  options.cwd = drive.root();
  options.env["DOSDRIVE_C"] = drive.root();
  const RunResult run = testing::Run({prefix.Path("bin/kavrin"), "{*}"}, options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.loader + layout.logo_code + picture_b);
  EXPECT_EQ(ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP")), "B.RLE");
}

}  // namespace
}  // namespace kavrin::testing
