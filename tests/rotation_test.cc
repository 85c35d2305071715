// The rotation end to end: build/bin/kavrin with the project's own
// interpreter and archive tools, on a drive whose RLE.ZIP Info-ZIP made.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

bool Ready() {
  for (const char* name : {"kavrin", "kvcmd", "pkzip", "pkunzip"})
    if (!HaveProgram(Program(name))) return false;
  return HaveProgram("zip") && HaveProgram("unzip");
}

std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

bool HasLine(const RunResult& run, const std::string& line) {
  for (const std::string& shown : OutputLines(run.out))
    if (shown == line) return true;
  return false;
}

// The current directory is the drive's root: a run leaves nothing there.
std::vector<std::string> LeftInCurrentDir(const TempDrive& drive) {
  std::vector<std::string> left;
  for (const std::string& file : drive.Files())
    if (file.find('/') == std::string::npos) left.push_back(file);
  return left;
}

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Ready()) GTEST_SKIP() << "needs build/bin/{kavrin,kvcmd,pkzip,pkunzip}, zip and unzip";
  }
  void Make(const InstallationLayout& installation) {
    layout = installation;
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
  }
  std::string Zip() const { return drive.Path("WINDOWS/RLE/RLE.ZIP"); }
  std::string WinComWith(const std::string& picture) const {
    return layout.loader + layout.logo_code + layout.pictures.at(picture);
  }

  TempDrive drive;
  InstallationLayout layout;
};

TEST_F(Rotation, FourRunsInstallBCAB) {
  Make({.pictures = {{"A.RLE", LogoBytes(30000, 1)},
                     {"B.RLE", LogoBytes(47608, 2)},
                     {"C.RLE", LogoBytes(200, 3)}},
        .comment = "A.RLE"});
  for (const std::string expected : {"B.RLE", "C.RLE", "A.RLE", "B.RLE"}) {
    SCOPED_TRACE("run installing " + expected);
    const RunResult run = RunKavrin(drive);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), WinComWith(expected));
    EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
    EXPECT_EQ(ArchiveComment(Zip()), expected);
    EXPECT_TRUE(ArchiveTestsClean(Zip()));
    EXPECT_EQ(run.out.find("Error ="), std::string::npos) << run.out;
  }
  for (const auto& [name, bytes] : layout.pictures) EXPECT_EQ(MemberBytes(Zip(), name), bytes);
}

// A lower-case nine-letter name is listed, cut and extracted as DOS sees it.
TEST_F(Rotation, LongLowerCaseNameIsInstalledByItsDosName) {
  Make({.pictures = {{"b.rle", LogoBytes(200, 4)}, {"landscape.rle", LogoBytes(47608, 5)}},
        .comment = "B.RLE"});
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), WinComWith("landscape.rle"));
  EXPECT_EQ(ArchiveComment(Zip()), "LANDSCAP.RLE");
  EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
}

// The comment is written before the extraction, so the rotation has moved
// on; the missing picture shows as 53 when it is deleted.
TEST_F(Rotation, BadCrcKeepsTheOldWinComAndReports53AtStep400) {
  Make({.pictures = {{"A.RLE", LogoBytes(3000, 6)}, {"B.RLE", LogoBytes(3000, 7)}},
        .comment = "A.RLE"});
  std::string zip = drive.Read("WINDOWS/RLE/RLE.ZIP");
  const size_t at = zip.find(layout.pictures.at("B.RLE").substr(1000, 64));
  ASSERT_NE(at, std::string::npos) << "B.RLE was not stored";
  zip[at] = static_cast<char>(zip[at] ^ 0x5a);
  drive.Write("WINDOWS/RLE/RLE.ZIP", zip);

  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.win_com);
  // In quiet mode the report is all there is: no PATH hint at this step.
  EXPECT_EQ(run.out, " \r\nError =  53   @ Line =  400 \r\n \r\n");
  EXPECT_EQ(ArchiveComment(Zip()), "B.RLE");
  EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
}

TEST_F(Rotation, MissingArchiveFindsNoRle) {
  Make({});
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.exit_code, 0);
  // Quiet: the line is all there is.
  EXPECT_EQ(run.out, "No RLE's found -- looking for \\WINDOWS\\RLE\\RLE.ZIP\r\n");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.win_com);
  EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
}

// Too large: nothing to install.
TEST_F(Rotation, NoAcceptablePictureFindsNoRle) {
  Make({.pictures = {{"A.RLE", LogoBytes(47609, 8)}}, .comment = "A.RLE"});
  const RunResult run = RunKavrin(drive);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(HasLine(run, "A       .RLE filesize of  47609  greater than 47608: skipping"))
      << run.out;
  EXPECT_TRUE(HasLine(run, "No RLE's found -- looking for \\WINDOWS\\RLE\\RLE.ZIP")) << run.out;
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.win_com);
  EXPECT_EQ(ArchiveComment(Zip()), "A.RLE");
  EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
}

// Names from Linux: long ones that cut alike, a space, a pipe. Each member
// has a DOS name of its own, so one round shows every picture once, in the
// order of those names, and starts again.
TEST_F(Rotation, EveryMemberOfAnArchiveMadeOnLinuxIsShownOncePerRound) {
  Make({.pictures = {{"a.rle", LogoBytes(300, 10)},
                     {"landscape1.rle", LogoBytes(301, 11)},
                     {"landscape2.rle", LogoBytes(302, 12)},
                     {"z.rle", LogoBytes(303, 13)},
                     {"My Logo.rle", LogoBytes(304, 14)},
                     {"a|b.rle", LogoBytes(305, 15)}}});
  const std::pair<const char*, const char*> round[] = {
      {"A.RLE", "a.rle"},           {"AB.RLE", "a|b.rle"},
      {"LANDSCAP.RLE", "landscape1.rle"}, {"LANDSC~1.RLE", "landscape2.rle"},
      {"MYLOGO.RLE", "My Logo.rle"}, {"Z.RLE", "z.rle"},
      {"A.RLE", "a.rle"}};
  for (const auto& [dos_name, member] : round) {
    SCOPED_TRACE(std::string("run installing ") + dos_name);
    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ArchiveComment(Zip()), dos_name);
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == WinComWith(member));
    EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
  }
}

// A comment too long for a listing line (zip -z takes up to 65,535 bytes)
// names no picture: the rotation starts again from the first.
TEST_F(Rotation, ACommentLongerThanAListingLineStartsAgainFromTheFirst) {
  Make({.pictures = {{"A.RLE", LogoBytes(300, 19)}, {"B.RLE", LogoBytes(300, 20)}},
        .comment = "B.RLE" + std::string(40000, ' ')});
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), WinComWith("A.RLE"));
  EXPECT_EQ(ArchiveComment(Zip()), "A.RLE");
}

// A PNG under a logo's name, or an 8-bit run-length bitmap as common
// converters write it: the logo routine could not show it. It is removed
// again, WIN.COM stays, and the next run goes on with the following one.
struct NotALogoCase {
  const char* what;
  std::string bytes;
};

void PrintTo(const NotALogoCase& c, std::ostream* os) { *os << c.what; }

class NotALogo : public Rotation, public ::testing::WithParamInterface<NotALogoCase> {};

TEST_P(NotALogo, IsNotBuiltIntoWinCom) {
  Make({.pictures = {{"A.RLE", LogoBytes(300, 18)}, {"PHOTO.RLE", GetParam().bytes}},
        .comment = "A.RLE"});
  const RunResult bad = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(bad.exit_code, 0);
  EXPECT_EQ(bad.out, " \r\nError =  5    @ Line =  400 \r\n \r\n");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.win_com);
  EXPECT_EQ(LeftInCurrentDir(drive), std::vector<std::string>{});
  EXPECT_EQ(ArchiveComment(Zip()), "PHOTO.RLE");

  const RunResult next = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(next.out, "");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), WinComWith("A.RLE"));
}

std::string Rle8Bitmap() {
  std::string bytes = LogoBytes(400, 16);
  bytes[28] = 8;  // bits per pixel
  bytes[30] = 1;  // 8-bit run-length compression
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NotALogo,
    ::testing::Values(
        NotALogoCase{"a PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + RandomBytes(300, 17)},
        NotALogoCase{"an 8-bit RLE bitmap", Rle8Bitmap()}));

}  // namespace
}  // namespace kavrin::testing
