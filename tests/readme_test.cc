// The README's examples work as written after `cmake --install`: each code
// block marked "<!-- tested: NAME -->" runs in bash, as a user's session
// with the install in ~/.local would, and the peers (Info-ZIP's unzip,
// mtools, fsck.fat) judge what it left.

#include <sys/stat.h>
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
#include "testing/shell_quote.h"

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

class ReadmeExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult installed = Shell("cmake --install '" KAVRIN_BUILD_DIR "' --prefix " +
                                      Quote(home.Path(".local")));
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
  }

  // Runs the blocks one after another in one login-like session with no
  // display: HOME, the install's bin on the PATH (unless path says
  // otherwise), nothing of Kavrin's set; a command that fails ends it.
  RunResult RunBlocks(const std::vector<std::string>& names, const std::string& path = "") const {
    std::string blocks;
    for (const std::string& name : names) {
      const std::string block = ReadmeBlock(name);
      EXPECT_NE(block, "") << "no block marked " << name << " in README.md";
      blocks += block;
    }
    RunOptions options;
    options.cwd = home.root();
    options.env = {{"HOME", home.root()},
                   {"PATH", path.empty() ? home.Path(".local/bin") + ":/usr/bin:/bin" : path}};
    options.unset = {"COMSPEC", "DOSDRIVE_C", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.kill_after_seconds = 120;
    return testing::Run({"/bin/bash", "-e", "-o", "pipefail", "-c", blocks}, options);
  }
  void RunBlock(const std::string& name) const {
    const RunResult run = RunBlocks({name});
    ASSERT_EQ(run.exit_code, 0) << name << ":\n" << ReadmeBlock(name) << run.out << run.err;
  }

  // A sample drive from the installed maker, in a folder below home.
  void MakeSampleDrive(const std::string& folder) const {
    const RunResult made = testing::Run({home.Path(".local/bin/kavrin-samplegen"), home.Path(folder)}, {});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // The README's image of the sample drive, made by its make-image block
  // with the tools scripts/deps.sh installs.
  void MakeTheImage() const {
    for (const char* tool : {kMkfsFat, kFsckFat, kSfdisk})
      ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: scripts/deps.sh installs it";
    ASSERT_TRUE(HaveProgram("mcopy")) << "mtools is missing: scripts/deps.sh installs it";
    ASSERT_TRUE(HaveProgram("unzip")) << "unzip is missing: scripts/deps.sh installs it";
    ASSERT_NO_FATAL_FAILURE(MakeSampleDrive("kavrin-sample"));
    RunBlock("make-image");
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

// The install in a shell that started before ~/.local/bin existed, from
// the folder that holds the build, and the first steps in the same shell.
TEST_F(ReadmeExamples, TryingTheInstallAndWorkingByHand) {
  ASSERT_TRUE(HaveProgram("unzip")) << "unzip is missing: scripts/deps.sh installs it";
  std::filesystem::create_symlink(KAVRIN_BUILD_DIR, home.Path("build"));
  std::filesystem::remove_all(home.Path(".local"));
  const RunResult tried = RunBlocks({"install", "try-installed"}, "/usr/bin:/bin");
  ASSERT_EQ(tried.exit_code, 0) << tried.out << tried.err;
  ExpectWinComHolds("kavrin-sample/WINDOWS", "SUNSET.RLE");
  EXPECT_EQ(home.Read("kavrin-sample/WINDOWS/WINCOM.SAV"),
            home.Read("kavrin-sample/WINDOWS/SYSTEM/WIN.CNF") +
                home.Read("kavrin-sample/WINDOWS/SYSTEM/VGALOGO.LGO") +
                MemberBytes(home.Path("kavrin-sample/WINDOWS/RLE/RLE.ZIP"), "BANDS.RLE"));

  const std::string rle = home.Path("kavrin-sample/WINDOWS/RLE/");
  const std::string members = Shell("unzip -Z1 " + Quote(rle + "RLE.ZIP")).out;
  const RunResult by_hand = RunBlocks({"by-hand"});
  ASSERT_EQ(by_hand.exit_code, 0) << by_hand.out << by_hand.err;
  EXPECT_EQ(ArchiveComment(rle + "RLE.ZIP"), "SUNSET.RLE");
  EXPECT_EQ(Shell("unzip -Z1 " + Quote(rle + "RLE.ZIP")).out, members);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(rle))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"RLE.ZIP"});
  // The listing of the archive it made, between it and the tidying up.
  const size_t listed = by_hand.out.rfind("NEW.ZIP");
  ASSERT_NE(listed, std::string::npos) << by_hand.out;
  EXPECT_NE(by_hand.out.find("NEW.RLE", listed), std::string::npos) << by_hand.out;
  EXPECT_NE(by_hand.out.find("SUNSET.RLE", listed), std::string::npos) << by_hand.out;
}

// Pasted on a machine with no C: folder and no display, the function makes
// the sample drive, rotates and runs the stand-in through DOSBox.
TEST_F(ReadmeExamples, StartingDosBoxThroughKavrinRotatesFirst) {
  ASSERT_TRUE(HaveProgram("dosbox")) << "dosbox is missing: scripts/deps.sh installs it";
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

// A run that reports a failure still ends with 0; the function sees the
// report and does not start the emulator (a stand-in that notes its start).
TEST_F(ReadmeExamples, AFailedRunDoesNotStartDosBox) {
  home.Write("fake/dosbox", "#!/bin/sh\ntouch \"$HOME/dosbox-started\"\n");
  ASSERT_EQ(chmod(home.Path("fake/dosbox").c_str(), 0755), 0);
  const std::string path = home.Path("fake") + ":" + home.Path(".local/bin") + ":/usr/bin:/bin";
  struct Case {
    const char* what;
    const char* breaks;  // shell commands run in ~/dos first
    const char* says;
  };
  for (const Case& c : {Case{"read-only WIN.COM", "chmod 0444 WINDOWS/WIN.COM", "Error =  75"},
                        Case{"no WIN.CNF", "rm WINDOWS/SYSTEM/WIN.CNF", "Cannot find"},
                        Case{"a file in the way", "cp WINDOWS/RLE/RLE.ZIP CHECKS.RLE", "in the way"},
                        Case{"no logo in RLE.ZIP", "echo x >A.TXT && zip -qm WINDOWS/RLE/RLE.ZIP A.TXT &&"
                                                   " zip -qd WINDOWS/RLE/RLE.ZIP '*.RLE'",
                             "No RLE's found"}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home.Path("dos"));
    MakeSampleDrive("dos");
    ASSERT_EQ(Shell(c.breaks, home.Path("dos")).exit_code, 0);
    const std::string win_com = home.Read("dos/WINDOWS/WIN.COM");
    const RunResult run = RunBlocks({"dosbox"}, path);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(home.Exists("dosbox-started"));
    EXPECT_EQ(home.Read("dos/WINDOWS/WIN.COM"), win_com);
  }
  // The stand-in itself does start when nothing is broken.
  std::filesystem::remove_all(home.Path("dos"));
  MakeSampleDrive("dos");
  EXPECT_EQ(RunBlocks({"dosbox"}, path).exit_code, 0);
  EXPECT_TRUE(home.Exists("dosbox-started"));
}

// A Windows folder as Windows' set-up leaves it has no RLE folder: the
// sample drive without one stands for an existing DOSBox C: folder, with
// the photos of a user's. Its logo stays in the rotation as ORIGINAL.RLE.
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
  EXPECT_EQ(Shell("unzip -Z1 " + Quote(zip)).out, "ORIGINAL.RLE\nSKY.RLE\nSUN.RLE\n");
  const std::string pieces =
      home.Read("dos/WINDOWS/SYSTEM/WIN.CNF") + home.Read("dos/WINDOWS/SYSTEM/VGALOGO.LGO");
  EXPECT_TRUE(pieces + MemberBytes(zip, "ORIGINAL.RLE") == before);
  ExpectWinComHolds("dos/WINDOWS", "SKY.RLE");
  EXPECT_EQ(home.Read("dos/WINDOWS/WINCOM.SAV"), before);
  // The runs after it go on through the rest, the original among them.
  for (const char* picture : {"SUN.RLE", "ORIGINAL.RLE"}) {
    RunOptions options;
    options.cwd = home.Path("dos");
    options.unset = {"COMSPEC", "DOSDRIVE_C"};
    ASSERT_EQ(testing::Run({home.Path(".local/bin/kavrin"), "{*}"}, options).exit_code, 0);
    ExpectWinComHolds("dos/WINDOWS", picture);
  }
}

// What DOS would read from the README's image now: WIN.COM built around
// the picture the comment names, the first WIN.COM kept, the partition
// fsck-clean, WIN.COM and WINCOM.SAV under their short names.
void ExpectImageHolds(const std::string& disk, const std::string& expected,
                      const std::string& first_win_com) {
  const std::string img = disk + "@@32256";
  TempDrive out;
  const RunResult copied =
      Shell("mcopy -i " + Quote(img) + " -s -n ::/WINDOWS " + Quote(out.root()));
  ASSERT_EQ(copied.exit_code, 0) << copied.err;
  const std::string zip = out.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_EQ(ArchiveComment(zip), expected);
  EXPECT_EQ(out.Read("WINDOWS/WIN.COM"), out.Read("WINDOWS/SYSTEM/WIN.CNF") +
                                             out.Read("WINDOWS/SYSTEM/VGALOGO.LGO") +
                                             MemberBytes(zip, expected));
  EXPECT_EQ(out.Read("WINDOWS/WINCOM.SAV"), first_win_com);
  const RunResult checked =
      Shell("dd if=" + Quote(disk) + " of=p.img bs=512 skip=63 status=none && " + kFsckFat +
                " -n p.img",
            out.root());
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  const RunResult listed = Shell("mdir -i " + Quote(img) + " ::/WINDOWS");
  EXPECT_NE(listed.out.find("WIN      COM"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("WINCOM   SAV"), std::string::npos) << listed.out;
}

// The README's image, a disk with one FAT16 partition at sector 63 as DOS
// partitioned them, made with sfdisk and mkfs.fat and filled by mtools;
// then the round trip three times.
TEST_F(ReadmeExamples, TheMtoolsRoundTripKeepsTheImageSound) {
  ASSERT_NO_FATAL_FAILURE(MakeTheImage());
  const std::string disk = home.Path("qemu/win31.img");
  EXPECT_NE(Shell(std::string(kSfdisk) + " -d " + Quote(disk)).out.find("start=          63"),
            std::string::npos);
  const std::string sample_win_com = home.Read("kavrin-sample/WINDOWS/WIN.COM");

  for (const char* expected : {"CHECKS.RLE", "KAVRIN.RLE", "SUNSET.RLE"}) {
    SCOPED_TRACE(expected);
    RunBlock("mtools");
    EXPECT_FALSE(home.Exists("win31-c/part.img"));
    ExpectImageHolds(disk, expected, sample_win_com);
  }
}

// The same image rotated in place by the README's DOSDRIVE_C=IMAGE lines.
TEST_F(ReadmeExamples, TheImageIsRotatedInPlace) {
  ASSERT_NO_FATAL_FAILURE(MakeTheImage());
  const std::string sample_win_com = home.Read("kavrin-sample/WINDOWS/WIN.COM");
  for (const char* expected : {"CHECKS.RLE", "KAVRIN.RLE", "SUNSET.RLE"}) {
    SCOPED_TRACE(expected);
    RunBlock("image");
    ExpectImageHolds(home.Path("qemu/win31.img"), expected, sample_win_com);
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
  for (const char* page : {"man/kavrin.1", "man/kavrin-logo.1", "man/kavrin-samplegen.1"}) {
    EXPECT_NE(SourceFile(page).find("\"Kavrin " + version + "\""), std::string::npos) << page;
  }
  for (const char* program : {"kavrin-logo", "kavrin-samplegen"}) {
    EXPECT_EQ(Shell(Quote(Program(program)) + " --version").out,
              std::string(program) + " " + version + "\n");
  }
  EXPECT_NE(SourceFile("README.md").find("This is version " + version + ","), std::string::npos);
}

}  // namespace
}  // namespace kavrin::testing
