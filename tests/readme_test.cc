// The README's examples work as written after `cmake --install`: each code
// block marked "<!-- tested: NAME -->" runs in bash, as a user's session
// with the install in ~/.local would, and the peers (Info-ZIP's unzip,
// mtools, fsck.fat) judge what it left.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "testing/fat_tools.h"
#include "testing/installation_fixture.h"

namespace kavrin::testing {
namespace {

std::string SourceFile(const std::string& relative) {
  std::ifstream in(KAVRIN_SOURCE_DIR "/" + relative);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The code of the block marked with name, or "" when there is none.
std::string ReadmeBlock(const std::string& name) {
  const std::string readme = SourceFile("README.md");
  const size_t mark = readme.find("<!-- tested: " + name + " -->");
  if (mark == std::string::npos) return "";
  const std::string fence = "```sh\n";
  const size_t start = readme.find(fence, mark);
  const size_t end = readme.find("```", start + fence.size());
  if (start == std::string::npos || end == std::string::npos) return "";
  return readme.substr(start + fence.size(), end - start - fence.size());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class ReadmeExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult installed = Shell("cmake --install '" KAVRIN_BUILD_DIR "' --prefix " +
                                      Quoted(home.Path(".local")));
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
  }

  // Runs the block in a login-like session: HOME, the install's bin on the
  // PATH, nothing of Kavrin's set; a command that fails ends it.
  void RunBlock(const std::string& name) const {
    const std::string block = ReadmeBlock(name);
    ASSERT_NE(block, "") << "no block marked " << name << " in README.md";
    RunOptions options;
    options.cwd = home.root();
    options.env = {{"HOME", home.root()},
                   {"PATH", home.Path(".local/bin") + ":/usr/bin:/bin"},
                   {"SDL_VIDEODRIVER", "dummy"},  // DOSBox, with no display
                   {"SDL_AUDIODRIVER", "dummy"}};
    options.unset = {"COMSPEC", "DOSDRIVE_C"};
    options.kill_after_seconds = 120;
    const RunResult run = testing::Run({"/bin/bash", "-e", "-o", "pipefail", "-c", block}, options);
    ASSERT_EQ(run.exit_code, 0) << name << ":\n" << block << run.out << run.err;
  }

  // A sample drive from the installed maker, in a folder below home.
  void MakeSampleDrive(const std::string& folder) const {
    const RunResult made = testing::Run({home.Path(".local/bin/kavrin-samplegen"), home.Path(folder)}, {});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // What a rotation must leave: WIN.COM of the two pieces and the member
  // that the comment names, as Info-ZIP's unzip reads them.
  void ExpectWinComHolds(const std::string& windows, const std::string& picture) const {
    const std::string zip = home.Path(windows + "/RLE/RLE.ZIP");
    EXPECT_EQ(ArchiveComment(zip), picture);
    EXPECT_EQ(home.Read(windows + "/WIN.COM"), home.Read(windows + "/SYSTEM/WIN.CNF") +
                                                    home.Read(windows + "/SYSTEM/VGALOGO.LGO") +
                                                    MemberBytes(zip, picture));
  }

  TempDrive home;
};

TEST_F(ReadmeExamples, TryingTheInstallAndWorkingByHand) {
  ASSERT_TRUE(HaveProgram("unzip")) << "unzip is missing: scripts/deps.sh installs it";
  RunBlock("try-installed");
  ExpectWinComHolds("kavrin-sample/WINDOWS", "SUNSET.RLE");
  EXPECT_EQ(home.Read("kavrin-sample/WINDOWS/WINCOM.SAV"),
            home.Read("kavrin-sample/WINDOWS/SYSTEM/WIN.CNF") +
                home.Read("kavrin-sample/WINDOWS/SYSTEM/VGALOGO.LGO") +
                MemberBytes(home.Path("kavrin-sample/WINDOWS/RLE/RLE.ZIP"), "BANDS.RLE"));

  RunBlock("by-hand");
  const std::string rle = home.Path("kavrin-sample/WINDOWS/RLE/");
  EXPECT_EQ(ArchiveComment(rle + "RLE.ZIP"), "SUNSET.RLE");
  EXPECT_EQ(MemberBytes(rle + "RLE.ZIP", "NEW.RLE"), MemberBytes(rle + "RLE.ZIP", "SUNSET.RLE"));
  EXPECT_EQ(Shell("unzip -Z1 " + Quoted(rle + "NEW.ZIP")).out, "NEW.RLE\nSUNSET.RLE\n");
}

TEST_F(ReadmeExamples, StartingDosBoxThroughKavrinRotatesFirst) {
  ASSERT_TRUE(HaveProgram("dosbox")) << "dosbox is missing: scripts/deps.sh installs it";
  MakeSampleDrive("dos");
  RunBlock("dosbox");
  ExpectWinComHolds("dos/WINDOWS", "CHECKS.RLE");
}

// A logo of the user's own picture on the sample drive, shown in DOSBox.
TEST_F(ReadmeExamples, DosBoxShowsALogoOfTheUsersPicture) {
  ASSERT_TRUE(HaveProgram("dosbox")) << "dosbox is missing: scripts/deps.sh installs it";
  ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick is missing: scripts/deps.sh installs it";
  home.Write("Pictures/.keep", "");
  const RunResult made =
      Shell("convert -seed 7 -size 640x480 plasma:fractal cat.jpg", home.Path("Pictures"));
  ASSERT_EQ(made.exit_code, 0) << made.err;
  RunBlock("dosbox-own-logo");
  ExpectWinComHolds("kavrin-sample/WINDOWS", "CAT.RLE");
}

// A Windows folder as Windows' set-up leaves it has no RLE folder: the
// sample drive without one stands for it, with the photos of a user's.
TEST_F(ReadmeExamples, OwnInstallationGetsTheLogosMadeOfItsPictures) {
  ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick is missing: scripts/deps.sh installs it";
  ASSERT_TRUE(HaveProgram("unzip")) << "unzip is missing: scripts/deps.sh installs it";
  MakeSampleDrive("dos");
  std::filesystem::remove_all(home.Path("dos/WINDOWS/RLE"));
  const std::string before = home.Read("dos/WINDOWS/WIN.COM");
  home.Write("Pictures/logos/.keep", "");
  const RunResult made = Shell("convert -size 800x600 gradient:navy-orange sky.jpg && "
                               "convert -size 640x480 xc:teal -fill white -draw 'circle 320,240 320,100' "
                               "sun.jpg",
                               home.Path("Pictures/logos"));
  ASSERT_EQ(made.exit_code, 0) << made.err;

  RunBlock("own-installation");
  const std::string zip = home.Path("dos/WINDOWS/RLE/RLE.ZIP");
  EXPECT_EQ(Shell("unzip -Z1 " + Quoted(zip)).out, "SKY.RLE\nSUN.RLE\n");
  ExpectWinComHolds("dos/WINDOWS", "SKY.RLE");
  EXPECT_EQ(home.Read("dos/WINDOWS/WINCOM.SAV"), before);
}

// The round trip three times on a FAT16 image that mkfs.fat made and mtools
// filled, as an emulator's disk would be.
TEST_F(ReadmeExamples, TheMtoolsRoundTripKeepsTheImageSound) {
  for (const char* tool : {kMkfsFat, kFsckFat})
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: scripts/deps.sh installs dosfstools";
  ASSERT_TRUE(HaveProgram("mcopy")) << "mtools is missing: scripts/deps.sh installs it";
  ASSERT_TRUE(HaveProgram("unzip")) << "unzip is missing: scripts/deps.sh installs it";
  const std::string img = home.Path("qemu/win31.img");
  home.Write("qemu/.keep", "");
  MakeSampleDrive("source");
  const RunResult made = Shell(std::string(kMkfsFat) + " -F 16 -C -n WIN31 " + Quoted(img) +
                               " 32768 && mcopy -i " + Quoted(img) + " -s " +
                               Quoted(home.Path("source/WINDOWS")) + " ::/");
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

  for (const char* expected : {"CHECKS.RLE", "KAVRIN.RLE", "SUNSET.RLE"}) {
    SCOPED_TRACE(expected);
    RunBlock("mtools");
    TempDrive out;  // what DOS would read from the image now
    const RunResult copied =
        Shell("mcopy -i " + Quoted(img) + " -s -n ::/WINDOWS " + Quoted(out.root()));
    ASSERT_EQ(copied.exit_code, 0) << copied.err;
    const std::string zip = out.Path("WINDOWS/RLE/RLE.ZIP");
    EXPECT_EQ(ArchiveComment(zip), expected);
    EXPECT_EQ(out.Read("WINDOWS/WIN.COM"), out.Read("WINDOWS/SYSTEM/WIN.CNF") +
                                               out.Read("WINDOWS/SYSTEM/VGALOGO.LGO") +
                                               MemberBytes(zip, expected));
    EXPECT_EQ(out.Read("WINDOWS/WINCOM.SAV"), home.Read("source/WINDOWS/WIN.COM"));
    const RunResult checked = Shell(std::string(kFsckFat) + " -n " + Quoted(img));
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    const RunResult listed = Shell("mdir -i " + Quoted(img) + " ::/WINDOWS");
    EXPECT_NE(listed.out.find("WIN      COM"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("WINCOM   SAV"), std::string::npos) << listed.out;
  }
}

TEST(Documentation, TheManPageAndTheReadmeGiveTheBannersVersion) {
  const TempDrive empty;  // no Windows: the banner, then the missing piece
  const RunResult run = RunKavrin(empty);
  const std::smatch found = [&] {
    std::smatch match;
    std::regex_search(run.out, match, std::regex("Ver ([^ ]+) "));
    return match;
  }();
  ASSERT_FALSE(found.empty()) << run.out;
  const std::string version = found[1];
  for (const char* page : {"man/kavrin.1", "man/kavrin-logo.1"}) {
    EXPECT_NE(SourceFile(page).find("\"Kavrin " + version + "\""), std::string::npos) << page;
  }
  EXPECT_EQ(Shell(Quoted(Program("kavrin-logo")) + " --version").out, "kavrin-logo " + version + "\n");
  EXPECT_NE(SourceFile("README.md").find("This is version " + version + ","), std::string::npos);
}

}  // namespace
}  // namespace kavrin::testing
