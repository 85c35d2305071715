// kavrin-logo as a user runs it, on real drives, checked against the real
// peers: kavrin's own next run, Info-ZIP's unzip, Pillow.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "logo/logo_command.h"
#include "logo/thousands.h"
#include "rle/rle_encoder.h"
#include "testing/installation_fixture.h"
#include "testing/small_disk.h"

namespace kavrin::testing {
namespace {

bool HavePeers() { return HaveProgram("zip") && HaveProgram("unzip"); }

// A real logo: stripes whose widths depend on seed, so that every picture
// differs.
std::string ValidLogo(int seed) {
  Picture picture(kLogoWidth, kLogoHeight);
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x)
      picture.Set(x, y, static_cast<uint8_t>((x / (24 + 8 * seed) + y / (30 + seed) + seed) % 16));
  const std::vector<uint8_t> bytes = EncodeRle(picture);
  return std::string(bytes.begin(), bytes.end());
}

const std::string kPngBytes = "\x89PNG\r\n\x1a\n" + std::string(200, 'x');

RunResult RunLogo(const TempDrive& drive, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> argv = {Program("kavrin-logo")};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = drive.root();
  options.env = env;
  options.env["DOSDRIVE_C"] = drive.root();
  return Run(argv, options);
}

InstallationLayout ThreeLogos(const std::string& comment = "A.RLE") {
  InstallationLayout layout;
  layout.pictures = {{"A.RLE", ValidLogo(1)}, {"B.RLE", ValidLogo(2)}, {"C.RLE", ValidLogo(3)}};
  layout.comment = comment;
  return layout;
}

std::string Rebuilt(const InstallationLayout& layout, const std::string& picture) {
  return layout.loader + layout.logo_code + layout.pictures.at(picture);
}

// The line of the output that holds text, "" when none does.
std::string LineWith(const std::string& output, const std::string& text) {
  size_t at = output.find(text);
  if (at == std::string::npos) return "";
  const size_t start = output.rfind('\n', at);
  const size_t end = output.find('\n', at);
  return output.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start - 1);
}

// Each member's name and file comment as Python's zipfile reads them, one
// "NAME: COMMENT" line each, in archive order.
std::string MemberComments(const std::string& zip) {
  const RunResult run = Shell(
      "/usr/bin/python3 -c 'import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "  print(i.filename + \": \" + i.comment.decode(\"utf-8\" if i.flag_bits & 0x800 else \"cp437\"))' " +
      zip);
  return run.exit_code == 0 ? run.out : "failed: " + run.err;
}

TEST(LogoList, GivesEveryLeftOutMemberItsReason) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  layout.pictures["BIG.RLE"] = RandomBytes(47609, 7);
  layout.pictures["NUL.RLE"] = ValidLogo(4);
  layout.pictures["PHOTO.RLE"] = kPngBytes;
  layout.pictures["README.TXT"] = "not a picture";
  layout.win_com = Rebuilt(layout, "A.RLE");
  MakeInstallation(drive, layout);

  const RunResult list = RunLogo(drive, {"list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const std::string left_out = list.out.substr(list.out.find("Left out:"));
  struct Reason {
    const char* member;
    const char* why;
  };
  for (const Reason& r : {Reason{"BIG.RLE", "too large: 47,609 bytes"},
                          Reason{"NUL.RLE", "a name kavrin refuses"}}) {
    EXPECT_NE(LineWith(left_out, r.member).find(r.why), std::string::npos)
        << r.member << " in\n" << list.out;
  }
  EXPECT_NE(LineWith(left_out, "README.TXT").find("not an .RLE name, so kavrin does not look at it"),
            std::string::npos)
      << list.out;
  // In the rotation, though no logo: its reason stands on its own line there.
  EXPECT_EQ(LineWith(left_out, "PHOTO.RLE"), "") << list.out;
  EXPECT_NE(LineWith(list.out, "  PHOTO.RLE ").find("not a valid logo"), std::string::npos)
      << list.out;
  EXPECT_EQ(LineWith(left_out, "A.RLE "), "");
  EXPECT_NE(LineWith(list.out, "  A.RLE ").find("now in WIN.COM"), std::string::npos) << list.out;
  EXPECT_NE(LineWith(list.out, "  B.RLE ").find("next"), std::string::npos) << list.out;

  // What list called next is what the next run installs.
  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == Rebuilt(layout, "B.RLE"));
}

// Names that clash once made DOS names: "A.RLE" is the first one's DOS name
// and the second one's stored name, "12.RLE" likewise. Each name the
// listing shows extracts the member it stands for: a whole round installs
// every picture once, each as list foretold it, and list then sees it in
// WIN.COM.
TEST(LogoList, EveryNameShownInstallsItsOwnMember) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout;
  MakeInstallation(drive, layout);
  layout.pictures = {{"a.rle", ValidLogo(1)}, {"A.RLE", ValidLogo(2)},
                     {"1 2.RLE", ValidLogo(3)}, {"12.RLE", ValidLogo(4)}};
  for (const auto& [name, bytes] : layout.pictures) drive.Write("staging/" + name, bytes);
  drive.Write("WINDOWS/RLE/.keep", "");
  // The archive's order makes the clashes: the first of each pair keeps the
  // DOS name that the second one's stored name is.
  ASSERT_EQ(Shell("zip -q -X ../WINDOWS/RLE/RLE.ZIP a.rle A.RLE '1 2.RLE' 12.RLE",
                  drive.Path("staging")).exit_code, 0);
  Shell("rm -r " + drive.Path("staging") + " " + drive.Path("WINDOWS/RLE/.keep"));
  std::set<std::string> installed;
  for (size_t run = 0; run < layout.pictures.size(); ++run) {
    const RunResult list = RunLogo(drive, {"list"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(list.out.rfind("\\WINDOWS\\RLE\\RLE.ZIP: 4 logos in rotation", 0), 0) << list.out;
    const std::string said = LineWith(list.out, "The next run installs ");
    ASSERT_NE(said, "") << list.out;
    const std::string next = said.substr(said.rfind(' ') + 1, said.size() - said.rfind(' ') - 2);
    const RunResult kavrin = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(kavrin.out.find("Error ="), std::string::npos) << kavrin.out << kavrin.err;
    const std::string win_com = drive.Read("WINDOWS/WIN.COM");
    for (const auto& [name, bytes] : layout.pictures) {
      if (win_com == Rebuilt(layout, name)) installed.insert(name);
    }
    const RunResult after = RunLogo(drive, {"list"});
    EXPECT_NE(after.out.find("WIN.COM holds " + next + ".\n"), std::string::npos)
        << next << "\n" << after.out;
  }
  EXPECT_EQ(installed.size(), layout.pictures.size());
}

// An archive of pictures that are no .RLE members: list shows each with
// its reason, and check fails, for every run would stop at once.
TEST(LogoListAndCheck, AnEmptyRotationIsAFault) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout;
  layout.pictures = {{"COFFEE.JPG", "\xff\xd8\xff jpeg"}, {"SEA.JPG", "\xff\xd8\xff jpeg too"}};
  MakeInstallation(drive, layout);
  const RunResult list = RunLogo(drive, {"list"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("(\"No RLE's found\")"), std::string::npos) << list.out;
  const std::string left_out = list.out.substr(std::min(list.out.find("Left out:"), list.out.size()));
  for (const char* member : {"COFFEE.JPG", "SEA.JPG"}) {
    EXPECT_NE(LineWith(left_out, member).find("not an .RLE name"), std::string::npos)
        << member << " in\n" << list.out;
  }
  const RunResult check = RunLogo(drive, {"check"});
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_NE(check.out.find("The rotation is empty: the next kavrin run finds no picture it can take "
                           "(\"No RLE's found\")"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("all good"), std::string::npos) << check.out;
  // And so the run finds.
  EXPECT_NE(RunKavrin(drive, {}).out.find("No RLE's found"), std::string::npos);
}

// Two members of the same bytes are the same picture: WIN.COM holds both.
TEST(LogoList, SaysWinComHoldsEveryMemberOfItsBytes) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  layout.pictures["COPY.RLE"] = ValidLogo(1);
  layout.win_com = Rebuilt(layout, "A.RLE");
  MakeInstallation(drive, layout);
  const RunResult list = RunLogo(drive, {"list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("WIN.COM holds A.RLE and COPY.RLE, the same picture.\n"), std::string::npos)
      << list.out;
  for (const char* member : {"  A.RLE ", "  COPY.RLE "}) {
    EXPECT_NE(LineWith(list.out, member).find("now in WIN.COM"), std::string::npos)
        << member << " in\n" << list.out;
  }
  EXPECT_EQ(LineWith(list.out, "  B.RLE ").find("now in WIN.COM"), std::string::npos) << list.out;
}

TEST(LogoList, MarksWhatWinComHoldsByItsBytesAlone) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos("A.RLE");  // the comment names A.RLE
  layout.win_com = Rebuilt(layout, "C.RLE");
  MakeInstallation(drive, layout);
  struct Case {
    const char* windows;
    const char* in_win_com;  // the member marked "now in WIN.COM"; "" for none
  };
  for (const Case& c : {Case{"\\WINDOWS\\", "C.RLE"}, Case{"\\NOPE", ""}}) {
    const RunResult list = RunLogo(
        drive, {"list", std::string("--windows=") + c.windows, "--logos=\\WINDOWS\\RLE\\"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    const std::string marked = LineWith(list.out, "now in WIN.COM");
    if (*c.in_win_com == 0) {
      EXPECT_EQ(marked, "") << c.windows << "\n" << list.out;
      EXPECT_EQ(LineWith(list.out, "WIN.COM holds"), "") << c.windows << "\n" << list.out;
    } else {
      EXPECT_NE(marked.find(std::string("  ") + c.in_win_com + " "), std::string::npos)
          << c.windows << "\n" << list.out;
    }
  }
}

// After a refused pick the comment names it: list says so, and no more.
TEST(LogoList, TellsEachNonLogoOnceAndTheCommentAsItIs) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos("SHORT.RLE");
  std::string rle8 = ValidLogo(4);
  rle8[28] = 8;  // bits per pixel
  rle8[30] = 1;  // 8-bit run-length compression
  layout.pictures["EIGHT.RLE"] = rle8;
  layout.pictures["SHORT.RLE"] = "BM";
  layout.win_com = Rebuilt(layout, "A.RLE");
  MakeInstallation(drive, layout);

  const RunResult list = RunLogo(drive, {"list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out.rfind("\\WINDOWS\\RLE\\RLE.ZIP: 5 logos in rotation", 0), 0) << list.out;
  EXPECT_NE(list.out.find("The comment names SHORT.RLE.\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("Left out:"), std::string::npos) << list.out;
  for (const char* member : {"EIGHT.RLE", "SHORT.RLE"}) {
    EXPECT_NE(LineWith(list.out, std::string("  ") + member + " ").find("not a valid logo"),
              std::string::npos)
        << member << "\n" << list.out;
  }
}

// What list foretells of the next pick, the run does: a picture that is no
// logo, by its headers or by its runs, is refused and WIN.COM stays.
TEST(LogoList, ForetellsWhetherTheNextRunInstallsOrRefuses) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  std::string cut = ValidLogo(2);
  std::fill(cut.end() - 10, cut.end(), '\0');
  std::string wide = ValidLogo(2);
  wide.replace(kRleHeaderBytes, 6, "\xff\x11\xff\x11\xff\x11");
  const struct {
    const char* what;
    std::string b_rle;
    bool logo;
  } cases[] = {
      {"a logo", ValidLogo(2), true},
      {"a PNG", kPngBytes, false},
      {"the last 10 bytes zeroed", cut, false},
      {"a row of 765 pixels", wide, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    InstallationLayout layout = ThreeLogos();
    layout.pictures["B.RLE"] = c.b_rle;
    layout.win_com = Rebuilt(layout, "A.RLE");
    MakeInstallation(drive, layout);

    const RunResult list = RunLogo(drive, {"list"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(LineWith(list.out, "The next run installs B.RLE.") != "", c.logo) << list.out;
    EXPECT_EQ(LineWith(list.out, "The next run takes B.RLE, which is not a logo") != "", !c.logo)
        << list.out;

    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.out.find("Error =  5    @ Line =  400") != std::string::npos, !c.logo)
        << run.out;
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == Rebuilt(layout, c.logo ? "B.RLE" : "A.RLE"));
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
  }
}

struct NextCase {
  const char* name;
  const char* asked;      // as the user types it
  const char* installed;  // the member the next run must install
};

class LogoNext : public ::testing::TestWithParam<NextCase> {};

TEST_P(LogoNext, MakesTheNextRunInstallIt) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  const NextCase& c = GetParam();
  TempDrive drive;
  InstallationLayout layout = ThreeLogos("B.RLE");
  layout.pictures["landscape.rle"] = ValidLogo(4);
  MakeInstallation(drive, layout);

  const RunResult next = RunLogo(drive, {"next", c.asked});
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_TRUE(ArchiveTestsClean(drive.Path("WINDOWS/RLE/RLE.ZIP")));
  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == Rebuilt(layout, c.installed));
}

INSTANTIATE_TEST_SUITE_P(Names, LogoNext,
                         ::testing::Values(NextCase{"First", "A.RLE", "A.RLE"},
                                           NextCase{"TheCurrentOne", "b.rle", "B.RLE"},
                                           NextCase{"Last", "LANDSCAP.RLE", "landscape.rle"},
                                           NextCase{"ByStoredName", "landscape.rle", "landscape.rle"},
                                           NextCase{"ByBaseName", "c", "C.RLE"},
                                           NextCase{"ByDosBaseName", "Landscap", "landscape.rle"},
                                           NextCase{"ByStoredBaseName", "LANDSCAPE", "landscape.rle"},
                                           NextCase{"ByStoredNameInAnyCase", "Landscape.RLE",
                                                    "landscape.rle"}),
                         [](const auto& info) { return std::string(info.param.name); });

// show and remove take a member by the same names as next; a name that
// fits two members is refused, naming both, and changes nothing.
TEST(LogoNaming, ShowAndRemoveTakeABaseNameThatFitsOneMember) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos("B.RLE");
  layout.pictures["coffee.rle"] = ValidLogo(4);
  layout.pictures["TWIN.RLE"] = ValidLogo(5);
  layout.pictures["TWIN.TXT"] = "notes";
  MakeInstallation(drive, layout);
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "twin", "--png", "t.png"}, {"remove", "Twin"}, {"next", "twin"}}) {
    const RunResult run = RunLogo(drive, args);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_NE(run.err.find("fits several members of \\WINDOWS\\RLE\\RLE.ZIP (TWIN.RLE, TWIN.TXT)"),
              std::string::npos)
        << args[0] << ": " << run.err;
  }
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
  EXPECT_FALSE(drive.Exists("t.png"));

  ASSERT_EQ(RunLogo(drive, {"show", "Coffee", "--png", "coffee.png"}).exit_code, 0);
  EXPECT_EQ(drive.Read("coffee.png").substr(1, 3), "PNG");
  const RunResult remove = RunLogo(drive, {"remove", "COFFEE", "a"});
  ASSERT_EQ(remove.exit_code, 0) << remove.err;
  EXPECT_EQ(Shell("unzip -Z1 " + zip).out, "B.RLE\nC.RLE\nTWIN.RLE\nTWIN.TXT\n");
}

TEST(LogoNext, RefusesWhatTheRotationNeverShows) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  layout.pictures["BIG.RLE"] = RandomBytes(47609, 7);
  layout.pictures["PHOTO.RLE"] = kPngBytes;
  MakeInstallation(drive, layout);
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  for (const char* name : {"BIG.RLE", "NONE.RLE", "PHOTO.RLE"}) {
    const RunResult next = RunLogo(drive, {"next", name});
    EXPECT_EQ(next.exit_code, 1);
    EXPECT_NE(next.err.find(name), std::string::npos) << next.err;
  }
  EXPECT_NE(RunLogo(drive, {"next", "BIG.RLE"}).err.find("too large"), std::string::npos);
  EXPECT_NE(RunLogo(drive, {"next", "PHOTO.RLE"}).err.find("not a valid logo"), std::string::npos);
  EXPECT_NE(RunLogo(drive, {"next", "B.RLE", "--budget=1000"}).err.find("over the budget"),
            std::string::npos);
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
}

TEST(LogoRemove, TakesTheMemberOutAndTheRotationGoesOn) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  const InstallationLayout layout = ThreeLogos("B.RLE");
  MakeInstallation(drive, layout);
  // B.RLE is the one the comment names: without it the run would start
  // again at the second entry instead of going on with C.RLE.
  const RunResult remove = RunLogo(drive, {"remove", "B.RLE"});
  ASSERT_EQ(remove.exit_code, 0) << remove.err;
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_TRUE(ArchiveTestsClean(zip));
  EXPECT_EQ(Shell("unzip -Z1 " + zip).out, "A.RLE\nC.RLE\n");
  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == Rebuilt(layout, "C.RLE"));
}

TEST(LogoRemove, KeepsTheLastMember) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout;
  layout.pictures = {{"A.RLE", ValidLogo(1)}};
  MakeInstallation(drive, layout);
  const RunResult remove = RunLogo(drive, {"remove", "A.RLE"});
  EXPECT_EQ(remove.exit_code, 1);
  EXPECT_NE(remove.err.find("empty"), std::string::npos) << remove.err;
  EXPECT_TRUE(ArchiveTestsClean(drive.Path("WINDOWS/RLE/RLE.ZIP")));
}

TEST(LogoRestore, PutsTheOriginalBack) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  const RunResult missing = RunLogo(drive, {"restore"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("WINCOM.SAV"), std::string::npos) << missing.err;

  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
  ASSERT_FALSE(drive.Read("WINDOWS/WIN.COM") == layout.win_com);
  const RunResult restore = RunLogo(drive, {"restore"});
  ASSERT_EQ(restore.exit_code, 0) << restore.err;
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), layout.win_com);
  EXPECT_EQ(drive.Read("WINDOWS/WINCOM.SAV"), layout.win_com);
  // The comment still names what the run installed; WIN.COM does not hold it.
  const std::string list = RunLogo(drive, {"list"}).out;
  EXPECT_NE(list.find("WIN.COM holds no picture kavrin put there"), std::string::npos) << list;
  EXPECT_EQ(LineWith(list, "now in WIN.COM"), "") << list;
}

TEST(LogoCheck, FailsOnEveryFaultAndNamesIt) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  const RunResult good = RunLogo(drive, {"check"});
  EXPECT_EQ(good.exit_code, 0) << good.out;

  std::string cut = ValidLogo(4);
  cut.resize(cut.size() / 2);
  layout.pictures["PHOTO.RLE"] = kPngBytes;
  layout.pictures["CUT.RLE"] = cut;
  TempDrive bad_drive;
  MakeInstallation(bad_drive, layout);
  const RunResult bad = RunLogo(bad_drive, {"check"});
  EXPECT_EQ(bad.exit_code, 1);
  for (const char* name : {"PHOTO.RLE", "CUT.RLE"})
    EXPECT_NE(LineWith(bad.out, name).find("not a valid logo"), std::string::npos) << bad.out;
  EXPECT_NE(LineWith(bad.out, "A.RLE").find("ok"), std::string::npos) << bad.out;
  // A budget below a picture's size is a fault too.
  EXPECT_EQ(RunLogo(drive, {"check", "--budget=100"}).exit_code, 1);
}

// A member over the budget is a fault whatever its runs hold: only its
// headers are read, so a fault far into its data (here a byte changed
// behind the CRC's back, stored as it is) neither stops the check nor
// shows; its headers still do.
TEST(LogoCheck, ReadsNoMoreOfAMemberOverTheBudgetThanItsHeaders) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  drive.Write("big/BIG.RLE", ValidLogo(5) + std::string(60000, '\0'));
  drive.Write("big/BIGPNG.RLE", kPngBytes + std::string(60000, 'x'));
  ASSERT_EQ(Shell("zip -q -0 -X " + zip + " BIG.RLE BIGPNG.RLE", drive.Path("big")).exit_code, 0);
  Shell("rm -r " + drive.Path("big"));
  // Deep inside BIG.RLE's stored zeros: a byte that breaks its CRC.
  std::string bytes = drive.Read("WINDOWS/RLE/RLE.ZIP");
  const size_t zeros = bytes.find(std::string(60000, '\0'));
  ASSERT_NE(zeros, std::string::npos);
  bytes[zeros + 50000] = 'k';
  drive.Write("WINDOWS/RLE/RLE.ZIP", bytes);

  const RunResult check = RunLogo(drive, {"check"});
  EXPECT_EQ(check.exit_code, 1) << check.err;
  EXPECT_EQ(check.err, "");
  const std::string big = LineWith(check.out, "BIG.RLE:");
  EXPECT_NE(big.find("over the budget"), std::string::npos) << check.out;
  EXPECT_EQ(big.find("not a valid logo"), std::string::npos) << check.out;
  const std::string png = LineWith(check.out, "BIGPNG.RLE:");
  EXPECT_NE(png.find("not a valid logo: not a bitmap"), std::string::npos) << check.out;
  EXPECT_NE(png.find("over the budget"), std::string::npos) << check.out;
  EXPECT_NE(LineWith(check.out, "A.RLE:").find("ok"), std::string::npos) << check.out;
}

// Pillow's reading of the logo and of the PNG that show writes.
std::string PillowPixels(const std::string& folder, const std::string& file) {
  const std::string script = std::string(KAVRIN_SOURCE_DIR) + "/rle/testdata/pillow_decode.py";
  const RunResult run =
      Shell("/usr/bin/python3 " + script + " " + file + " " + file + ".px && cat " + file + ".px",
            folder);
  return run.exit_code == 0 ? run.out : "failed: " + run.err;
}

TEST(LogoShow, WritesThePicturesIndicesAndPaletteAsPng) {
  if (!HavePeers() || Shell("/usr/bin/python3 -c 'import PIL'").exit_code != 0)
    GTEST_SKIP() << "zip, unzip and Pillow are needed";
  TempDrive drive;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  drive.Write("B.BMP", layout.pictures.at("B.RLE"));
  const std::string expected = PillowPixels(drive.root(), "B.BMP");

  ASSERT_EQ(RunLogo(drive, {"show", "B.RLE", "--png", "member.png"}).exit_code, 0);
  EXPECT_TRUE(PillowPixels(drive.root(), "member.png") == expected);
  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);  // installs B.RLE
  ASSERT_EQ(RunLogo(drive, {"show", "WIN.COM", "-o", "wincom.png"}).exit_code, 0);
  EXPECT_TRUE(PillowPixels(drive.root(), "wincom.png") == expected);
  ASSERT_EQ(RunLogo(drive, {"show", "./B.BMP", "--png=file.png"}).exit_code, 0);
  EXPECT_TRUE(PillowPixels(drive.root(), "file.png") == expected);
  // "-" and /dev/stdout are standard output, not files of the drive.
  const std::vector<std::string> files = drive.Files();
  for (const char* out : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(out);
    const RunResult run = RunLogo(drive, {"show", "B.RLE", "--png", out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(drive.Files(), files);
    TempDrive png;
    png.Write("out.png", run.out);
    EXPECT_TRUE(PillowPixels(png.root(), "out.png") == expected);
  }
}

// A picture that is no logo is shown as make would make it, with the same
// options, and nothing is written; a file named as a logo stays a fault.
TEST(LogoShow, APictureIsShownAsTheLogoMakeWouldMake) {
  if (!HaveProgram("convert") || Shell("/usr/bin/python3 -c 'import PIL'").exit_code != 0)
    GTEST_SKIP() << "ImageMagick and Pillow are needed";
  TempDrive drive;
  ASSERT_EQ(Shell("convert -size 96x64 gradient:navy-orange -fill white -draw 'circle 48,32 48,12' "
                  "photo.png && cp photo.png BROKEN.RLE",
                  drive.root())
                .exit_code,
            0);
  const std::vector<std::string> files = drive.Files();
  const RunResult shown = RunLogo(drive, {"show", "photo.png", "--graphics=blocks", "--plain"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("\x1b[38;2;"), std::string::npos);
  EXPECT_NE(LineWith(shown.out, "photo.png made into a logo: ").find(" bytes of a 47,608-byte budget"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(drive.Files(), files);

  const RunResult png = RunLogo(drive, {"show", "photo.png", "--plain", "--fit=pixels", "--png=-"});
  ASSERT_EQ(png.exit_code, 0) << png.err;
  ASSERT_EQ(RunLogo(drive, {"make", "photo.png", "--plain", "--fit=pixels", "-o", "PHOTO.RLE"})
                .exit_code,
            0);
  drive.Write("shown.png", png.out);
  EXPECT_TRUE(PillowPixels(drive.root(), "shown.png") == PillowPixels(drive.root(), "PHOTO.RLE"));

  const RunResult broken = RunLogo(drive, {"show", "BROKEN.RLE"});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.err.find("BROKEN.RLE: not a valid logo"), std::string::npos) << broken.err;
}

TEST(LogoShow, DrawsBlocksInColourOrPlainAndRefusesWhatIsNoLogo) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  layout.pictures["PHOTO.RLE"] = kPngBytes;
  MakeInstallation(drive, layout);
  const RunResult blocks = RunLogo(drive, {"show", "A.RLE", "--graphics=blocks"});
  ASSERT_EQ(blocks.exit_code, 0) << blocks.err;
  EXPECT_NE(blocks.out.find("\x1b[38;2;"), std::string::npos) << "no direct colour";
  const RunResult sixel = RunLogo(drive, {"show", "A.RLE", "--graphics=sixel"});
  EXPECT_NE(sixel.out.find("\x1bP"), std::string::npos) << "no sixel sequence";
  // TERM=dumb takes no escape sequences: the picture in plain characters.
  const RunResult dumb = RunLogo(drive, {"show", "A.RLE"}, {{"TERM", "dumb"}});
  ASSERT_EQ(dumb.exit_code, 0) << dumb.err;
  EXPECT_EQ(dumb.out.find('\x1b'), std::string::npos);
  EXPECT_GT(std::count(dumb.out.begin(), dumb.out.end(), '\n'), 5);
  EXPECT_NE(dumb.out.find_first_not_of(" \n"), std::string::npos) << "nothing drawn";
  const RunResult photo = RunLogo(drive, {"show", "PHOTO.RLE"});
  EXPECT_EQ(photo.exit_code, 1);
  EXPECT_NE(photo.err.find("PHOTO.RLE: not a valid logo"), std::string::npos) << photo.err;
}

TEST(LogoTool, FindsTheInstallationWhereKavrinWould) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  TempDrive d_drive;
  Shell("mkdir -p " + d_drive.Path("PICS") + " && mv " + drive.Path("WINDOWS/RLE/RLE.ZIP") + " " +
        d_drive.Path("PICS/RLE.ZIP"));
  const std::map<std::string, std::string> env = {{"DOSDRIVE_D", d_drive.root()}};
  const RunResult list = RunLogo(drive, {"list", "--logos=d:/pics"}, env);
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("3 logos in rotation"), std::string::npos) << list.out;
  const RunResult missing = RunLogo(drive, {"list"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("\\WINDOWS\\RLE\\RLE.ZIP (" + drive.Path("WINDOWS/RLE/RLE.ZIP") +
                             "): File not found"),
            std::string::npos)
      << missing.err;
}

TEST(LogoTool, HelpForEveryCommandAndUsageErrors) {
  TempDrive drive;
  for (const LogoCommand& command : LogoCommands()) {
    const RunResult help = RunLogo(drive, {std::string(command.name), "--help"});
    EXPECT_EQ(help.exit_code, 0) << command.name;
    EXPECT_EQ(help.out.rfind("Usage: kavrin-logo " + std::string(command.name), 0), 0u)
        << help.out;
    EXPECT_EQ(help.out.find(" \n"), std::string::npos) << "a line ends in a space:\n" << help.out;
  }
  EXPECT_EQ(RunLogo(drive, {"--help"}).exit_code, 0);
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{}, {"frobnicate"}, {"list", "--colour"}, {"next"},
        {"show", "A", "B"}, {"list", "--budget=many"}, {"show", "A", "--graphics=ascii"}}) {
    const RunResult run = RunLogo(drive, wrong);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(wrong);
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

// Whether ImageMagick is there and the commands that use it worked, in
// the drive's root.
bool MadeWithConvert(const TempDrive& drive, const std::string& commands) {
  return HaveProgram("convert") && Shell(commands, drive.root()).exit_code == 0;
}

// Pictures made by ImageMagick: a photograph-like plasma as JPEG, a
// gradient as PNG, text on a plain ground as GIF.
bool MakePictures(const TempDrive& drive, const std::string& folder) {
  return MadeWithConvert(drive, "mkdir -p " + folder + " && cd " + folder +
                                    " && convert -seed 7 -size 800x600 plasma: 'Sea side.jpg'"
                                    " && convert -size 1024x300 gradient:navy-orange wide.png"
                                    " && convert -size 320x200 xc:white -fill black -pointsize 40"
                                    " -draw \"text 20,100 'Kavrin'\" text.gif");
}

TEST(LogoMake, FitsTheBudgetAndSaysWhatItReached) {
  TempDrive drive;
  if (!MakePictures(drive, "in")) GTEST_SKIP() << "ImageMagick's convert is needed";
  const RunResult made = RunLogo(drive, {"make", "in/Sea side.jpg"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_NE(made.out.find("SEASIDE.RLE: "), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("of a 47,608-byte budget; PSNR "), std::string::npos) << made.out;
  EXPECT_LE(drive.Read("SEASIDE.RLE").size(), 47608u);
  // No installation here: kavrin does not run from this folder.
  EXPECT_EQ(made.err, "");
  // With one, it lies where kavrin extracts pictures, so a run installing
  // SEASIDE.RLE would find it in the way.
  if (HavePeers()) {
    MakeInstallation(drive, ThreeLogos());
    const RunResult again = RunLogo(drive, {"make", "in/Sea side.jpg", "--force"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(LineWith(again.err, "warning: SEASIDE.RLE").find("kavrin-logo add in/Sea side.jpg"),
              std::string::npos)
        << again.err;
  }
  const RunResult aside = RunLogo(drive, {"make", "in/Sea side.jpg", "-o", "in/SEA.RLE"});
  ASSERT_EQ(aside.exit_code, 0) << aside.err;
  EXPECT_EQ(aside.err, "");
  EXPECT_EQ(RunLogo(drive, {"show", "SEASIDE.RLE", "--png", "sea.png"}).exit_code, 0);

  const RunResult small =
      RunLogo(drive, {"make", "in/wide.png", "-o", "W.RLE", "--budget=12000", "--background=white"});
  ASSERT_EQ(small.exit_code, 0) << small.err;
  EXPECT_LE(drive.Read("W.RLE").size(), 12000u);
  // Pillow reads what we wrote as a 640x480 palette bitmap.
  const RunResult pillow = Shell(
      "/usr/bin/python3 -c 'from PIL import Image; im = Image.open(\"W.RLE\"); im.load(); "
      "print(im.size, im.mode)'",
      drive.root());
  if (pillow.exit_code == 0) {
    EXPECT_EQ(pillow.out, "(640, 480) P\n");
  }

  const RunResult bad = RunLogo(drive, {"make", "in/none.png"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("in/none.png"), std::string::npos) << bad.err;
  // A picture cut short is said once, in our words, not the decoder's.
  ASSERT_EQ(Shell("head -c 300 in/wide.png > in/cut.png", drive.root()).exit_code, 0);
  const RunResult cut = RunLogo(drive, {"make", "in/cut.png", "-o", "CUT.RLE"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.err, "kavrin-logo: cannot read in/cut.png: its picture data is damaged or cut short\n");
  EXPECT_FALSE(drive.Exists("CUT.RLE"));
  // Whole pixels cannot shrink a picture wider than the frame: refused,
  // naming it, and nothing written.
  const RunResult wide = RunLogo(drive, {"make", "in/wide.png", "--fit=pixels", "-o", "WP.RLE"});
  EXPECT_EQ(wide.exit_code, 1);
  EXPECT_NE(wide.err.find("in/wide.png by whole pixels: it is 1024x300"), std::string::npos)
      << wide.err;
  EXPECT_FALSE(drive.Exists("WP.RLE"));
}

// Of an animation the first frame is made into the logo, and both make
// and add say so; a still picture gets no such word.
TEST(LogoMake, SaysThatAnAnimationGivesItsFirstFrame) {
  TempDrive drive;
  if (!MadeWithConvert(drive, "convert -size 64x48 xc:red xc:lime xc:blue anim.gif && mkdir o && "
                              "convert -size 64x48 xc:red still.gif"))
    GTEST_SKIP() << "ImageMagick's convert is needed";
  const RunResult anim = RunLogo(drive, {"make", "anim.gif", "-o", "o/A.RLE"});
  ASSERT_EQ(anim.exit_code, 0) << anim.err;
  EXPECT_EQ(anim.err, "kavrin-logo: anim.gif: the first of its 3 frames is used\n");
  const RunResult still = RunLogo(drive, {"make", "still.gif", "-o", "o/S.RLE"});
  ASSERT_EQ(still.exit_code, 0) << still.err;
  EXPECT_EQ(still.err, "");
  if (!HavePeers()) return;
  MakeInstallation(drive, ThreeLogos());
  const RunResult added = RunLogo(drive, {"add", "anim.gif"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_NE(LineWith(added.out, "anim.gif -> ANIM.RLE").find("the first of its 3 frames is used"),
            std::string::npos)
      << added.out;
}

// make writes over no picture, by any name, and over another file only
// with --force; a refusal comes before the making and changes nothing.
TEST(LogoMake, ReplacesNoPictureAndAFileOnlyWhenAsked) {
  TempDrive drive;
  if (!MadeWithConvert(drive, "convert -size 64x48 gradient:navy-orange victim.jpg && ln -s victim.jpg alias.jpg")) {
    GTEST_SKIP() << "ImageMagick's convert is needed";
  }
  const std::string photo = drive.Read("victim.jpg");
  struct Case {
    std::vector<std::string> args;
    std::string refusal;  // the start of the message; "" when VICTIM.RLE is written
  };
  const std::vector<Case> cases = {
      {{"-o", "victim.jpg"}, "victim.jpg: is the picture the logo is made of"},
      {{"-o", "victim.jpg", "--force"}, "victim.jpg: is the picture the logo is made of"},
      {{"-o", "alias.jpg", "-f"}, "alias.jpg: is the picture the logo is made of"},
      {{}, "VICTIM.RLE: already there; give --force"},
      {{"-o", "VICTIM.RLE"}, "VICTIM.RLE: already there; give --force"},
      {{"--force"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    drive.Write("VICTIM.RLE", "mine");
    std::vector<std::string> args = {"make", "victim.jpg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunLogo(drive, args);
    EXPECT_TRUE(drive.Read("victim.jpg") == photo);
    if (c.refusal.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(drive.Read("VICTIM.RLE").substr(0, 2), "BM");
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("kavrin-logo: " + c.refusal, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(drive.Read("VICTIM.RLE"), "mine");
  }
}

TEST(LogoAdd, AFolderOfPicturesJoinsTheRotation) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout = ThreeLogos();
  layout.pictures["WIDE.RLE"] = ValidLogo(5);
  MakeInstallation(drive, layout);
  if (!MakePictures(drive, "in")) GTEST_SKIP() << "ImageMagick's convert is needed";
  drive.Write("in/ready.rle", ValidLogo(6));
  drive.Write("in/notes.txt", "not a picture");

  const RunResult add = RunLogo(drive, {"add", "--plain", "in/Sea side.jpg", "in/wide.png",
                                        "in/text.gif", "in/ready.rle", "in/notes.txt"});
  EXPECT_EQ(add.exit_code, 1) << "notes.txt is no picture";
  EXPECT_NE(add.err.find("[5/5]"), std::string::npos) << add.err;
  EXPECT_NE(add.err.find("in/notes.txt"), std::string::npos) << add.err;
  for (const char* line : {"[1/5] in/Sea side.jpg -> SEASIDE.RLE", "[2/5] in/wide.png -> WIDE~1.RLE",
                           "[3/5] in/text.gif -> TEXT.RLE", "[4/5] in/ready.rle -> READY.RLE"}) {
    EXPECT_NE(add.out.find(line), std::string::npos) << line << " in\n" << add.out;
  }
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_TRUE(ArchiveTestsClean(zip));
  EXPECT_TRUE(MemberBytes(zip, "READY.RLE") == ValidLogo(6)) << "a logo is taken as it is";
  EXPECT_TRUE(MemberBytes(zip, "WIDE.RLE") == ValidLogo(5)) << "a member of the same name stays";
  EXPECT_NE(add.out.find("\nAdded 4 logos to \\WINDOWS\\RLE\\RLE.ZIP\n"), std::string::npos) << add.out;
  // Each new member keeps the name of the file it was made from.
  EXPECT_EQ(MemberComments(zip),
            "A.RLE: \nB.RLE: \nC.RLE: \nWIDE.RLE: \nSEASIDE.RLE: Sea side.jpg\n"
            "WIDE~1.RLE: wide.png\nTEXT.RLE: text.gif\nREADY.RLE: ready.rle\n");
  const std::string list = RunLogo(drive, {"list"}).out;
  EXPECT_NE(LineWith(list, "  SEASIDE.RLE ").find("  from Sea side.jpg"), std::string::npos) << list;
  EXPECT_NE(LineWith(list, "  WIDE~1.RLE ").find("  from wide.png"), std::string::npos) << list;
  EXPECT_EQ(LineWith(list, "  WIDE.RLE ").find("from"), std::string::npos) << list;
  EXPECT_EQ(RunLogo(drive, {"check"}).exit_code, 0);

  // The same pictures again make the same logos: none is added twice, and
  // each says which member holds it.
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  const RunResult again = RunLogo(drive, {"add", "--plain", "in/Sea side.jpg", "in/wide.png",
                                          "in/ready.rle"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  for (const char* line : {"[1/3] in/Sea side.jpg: the same logo as SEASIDE.RLE in \\WINDOWS\\RLE\\RLE.ZIP, not added again",
                           "[2/3] in/wide.png: the same logo as WIDE~1.RLE in",
                           "[3/3] in/ready.rle: the same logo as READY.RLE in"}) {
    EXPECT_NE(again.out.find(line), std::string::npos) << line << " in\n" << again.out;
  }
  EXPECT_NE(again.out.find("Nothing added to \\WINDOWS\\RLE\\RLE.ZIP\n"), std::string::npos) << again.out;
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);

  // The next run can be made to install each of them.
  for (const char* name : {"SEASIDE.RLE", "WIDE~1.RLE"}) {
    ASSERT_EQ(RunLogo(drive, {"next", name}).exit_code, 0);
    ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") ==
                layout.loader + layout.logo_code + MemberBytes(zip, name))
        << name;
  }
}

// A file with a logo's headers is taken as it is or not at all: one over
// the budget is refused with its size, however big (only the budget's worth
// of it is read), and nothing is added.
TEST(LogoAdd, ALogoOverTheBudgetIsRefusedWithItsSize) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  const std::string zip_before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  const std::string logo = ValidLogo(7);
  const struct {
    const char* file;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"near.rle", logo, "a logo over the budget: "},
      {"huge.rle", logo + std::string(20'000'000, '\0'), "a logo over the budget: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    drive.Write(c.file, c.bytes);
    const std::string budget = std::to_string(logo.size() - 1);
    const RunResult add = RunLogo(drive, {"add", c.file, "--budget=" + budget});
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_NE(add.err.find(std::string(c.file) + ": " + c.said), std::string::npos) << add.err;
    EXPECT_NE(add.err.find(Thousands(c.bytes.size()) + " bytes"), std::string::npos) << add.err;
    EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == zip_before);
  }
}

TEST(LogoAdd, ANameGivenReplacesThatMember) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  drive.Write("new.rle", ValidLogo(7));
  drive.Write("copy-of-a.rle", ValidLogo(1));
  drive.Write("other.rle", ValidLogo(8));
  const RunResult replaced = RunLogo(drive, {"add", "--name=b.rle", "new.rle"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_EQ(replaced.out.find("Added"), std::string::npos) << replaced.out;
  EXPECT_NE(replaced.out.find("new.rle -> B.RLE, replacing the logo of that name: "), std::string::npos)
      << replaced.out;
  EXPECT_NE(replaced.out.find("\nReplaced B.RLE in \\WINDOWS\\RLE\\RLE.ZIP\n"), std::string::npos)
      << replaced.out;
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_TRUE(MemberBytes(zip, "B.RLE") == ValidLogo(7));
  EXPECT_EQ(MemberComments(zip), "A.RLE: \nB.RLE: new.rle\nC.RLE: \n");
  // A logo that is a member already is not added under a new name either.
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  const RunResult same = RunLogo(drive, {"add", "--name=NEW.RLE", "copy-of-a.rle"});
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_NE(same.out.find("copy-of-a.rle: the same logo as A.RLE in"), std::string::npos) << same.out;
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
  EXPECT_EQ(Shell("unzip -Z1 " + zip).out, "A.RLE\nB.RLE\nC.RLE\n");
  for (const char* wrong : {"--name=NUL.RLE", "--name=LONGNAME1.RLE", "--name=X.BMP"}) {
    const RunResult run = RunLogo(drive, {"add", wrong, "other.rle"});
    EXPECT_NE(run.exit_code, 0) << wrong;
  }
  EXPECT_EQ(RunLogo(drive, {"add", "--name=X.RLE", "new.rle", "new.rle"}).exit_code, 2);
}

// The first add on an installation without RLE.ZIP sets it up: the folder,
// the picture WIN.COM shows first as ORIGINAL.RLE when it is a logo, and a
// comment that makes the next run install the first picture given, while
// the original stays in the rotation.
TEST(LogoAdd, TheFirstAddSetsUpAnInstallationWithoutRleZip) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  const InstallationLayout layout;  // no pictures: no RLE folder, no RLE.ZIP
  struct Case {
    const char* name;
    std::string win_com;        // "" for none
    bool rle_folder;            // WINDOWS/RLE is there already
    const char* warning;        // on standard error; "" for none
    const char* members;        // as unzip lists them
    std::vector<std::string> rotation;  // what the next runs install
  };
  const std::string pieces = layout.loader + layout.logo_code;
  const std::vector<Case> cases = {
      {"WithItsPicture", pieces + ValidLogo(1), false, "", "ORIGINAL.RLE\nZEBRA.RLE\nAPPLE.RLE\n",
       {"ZEBRA.RLE", "APPLE.RLE", "ORIGINAL.RLE", "ZEBRA.RLE"}},
      {"InAnEmptyFolder", pieces + ValidLogo(1), true, "", "ORIGINAL.RLE\nZEBRA.RLE\nAPPLE.RLE\n",
       {"ZEBRA.RLE", "APPLE.RLE", "ORIGINAL.RLE"}},
      {"NoPictureOfOurs", "MZ a WIN.COM of other pieces", false,
       "does not begin with WIN.CNF and VGALOGO.LGO", "ZEBRA.RLE\nAPPLE.RLE\n",
       {"ZEBRA.RLE", "APPLE.RLE", "ZEBRA.RLE"}},
      {"NoLogo", pieces + kPngBytes, true, "its picture is not a valid logo",
       "ZEBRA.RLE\nAPPLE.RLE\n", {"ZEBRA.RLE", "APPLE.RLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    InstallationLayout own = layout;
    own.win_com = c.win_com;
    MakeInstallation(drive, own);
    if (c.rle_folder) drive.Write("WINDOWS/RLE/.keep", "");
    drive.Write("in/zebra.rle", ValidLogo(2));
    drive.Write("in/apple.rle", ValidLogo(3));

    const RunResult add = RunLogo(drive, {"add", "in/zebra.rle", "in/apple.rle"});
    ASSERT_EQ(add.exit_code, 0) << add.err;
    const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
    EXPECT_EQ(Shell("unzip -Z1 " + zip).out, c.members);
    EXPECT_TRUE(ArchiveTestsClean(zip));
    if (*c.warning == 0) {
      EXPECT_EQ(add.err, "");
      EXPECT_TRUE(MemberBytes(zip, "ORIGINAL.RLE") == ValidLogo(1));
      EXPECT_NE(add.out.find("with ORIGINAL.RLE, the picture WIN.COM shows now, and 2 logos\n"),
                std::string::npos) << add.out;
    } else {
      EXPECT_EQ(add.err.rfind("kavrin-logo: \\WINDOWS\\WIN.COM (" + drive.Path("WINDOWS/WIN.COM") + "): ", 0), 0u)
          << add.err;
      EXPECT_NE(add.err.find(c.warning), std::string::npos) << add.err;
      EXPECT_NE(add.err.find("; RLE.ZIP is set up without it\n"), std::string::npos) << add.err;
    }
    EXPECT_EQ(add.out.find("Made the folder") == std::string::npos, c.rle_folder) << add.out;
    if (!c.rle_folder) {
      EXPECT_NE(add.out.find("Made the folder \\WINDOWS\\RLE (" + drive.Path("WINDOWS/RLE") + ")\n"),
                std::string::npos) << add.out;
    }
    EXPECT_NE(add.out.find("Made \\WINDOWS\\RLE\\RLE.ZIP (" + zip + ") with "), std::string::npos)
        << add.out;
    EXPECT_NE(add.out.find("The next kavrin run installs ZEBRA.RLE"), std::string::npos) << add.out;
    EXPECT_NE(MemberComments(zip).find("ZEBRA.RLE: zebra.rle\n"), std::string::npos);
    for (const std::string& picture : c.rotation) {
      ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
      EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == pieces + MemberBytes(zip, picture)) << picture;
    }
  }
}

// A picture given the original's name takes it; the original stays, under
// the numbered form.
TEST(LogoAdd, ThePictureGivenTheOriginalsNameTakesIt) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  InstallationLayout layout;
  layout.win_com = layout.loader + layout.logo_code + ValidLogo(1);
  MakeInstallation(drive, layout);
  drive.Write("mine.rle", ValidLogo(2));
  const RunResult add = RunLogo(drive, {"add", "--name=original.rle", "mine.rle"});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_EQ(Shell("unzip -Z1 " + zip).out, "ORIGIN~1.RLE\nORIGINAL.RLE\n");
  EXPECT_TRUE(MemberBytes(zip, "ORIGIN~1.RLE") == ValidLogo(1));
  EXPECT_TRUE(MemberBytes(zip, "ORIGINAL.RLE") == ValidLogo(2));
  EXPECT_NE(add.out.find("with ORIGIN~1.RLE, the picture WIN.COM shows now, and 1 logo\n"),
            std::string::npos) << add.out;
  ASSERT_EQ(RunKavrin(drive, {"{*}"}).exit_code, 0);
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.loader + layout.logo_code + ValidLogo(2));
}

// Where no installation is, or nothing could be added, nothing is made.
TEST(LogoAdd, SetsUpNothingWithoutAnInstallationOrALogo) {
  struct Case {
    const char* name;
    bool installation;
    std::vector<std::string> args;
    int exit_code;
    const char* says;  // on standard error for 1, standard output for 0
  };
  const std::vector<Case> cases = {
      {"NoWindows", false, {"add", "in/zebra.rle"}, 1,
       "kavrin-logo: reading \\WINDOWS\\WIN.COM: Path not found; RLE.ZIP is set up only beside a "
       "Windows installation, and drive C: is "},
      {"NoWindowsThere", true, {"add", "--windows=\\WIN31", "in/zebra.rle"}, 1,
       "kavrin-logo: reading \\WIN31\\WIN.COM: Path not found; "},
      {"NoLogo", true, {"add", "in/notes.txt"}, 1, "in/notes.txt"},
      {"OnlyTheOriginal", true, {"add", "in/original.rle"}, 0,
       "in/original.rle: the same logo as ORIGINAL.RLE in \\WINDOWS\\RLE\\RLE.ZIP, not added again\n"
       "Nothing added to \\WINDOWS\\RLE\\RLE.ZIP, which is not set up until a logo is added\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    InstallationLayout layout;
    layout.win_com = layout.loader + layout.logo_code + ValidLogo(1);
    if (c.installation) MakeInstallation(drive, layout);
    drive.Write("in/zebra.rle", ValidLogo(2));
    drive.Write("in/original.rle", ValidLogo(1));
    drive.Write("in/notes.txt", "not a picture");
    const std::vector<std::string> before = drive.Files();
    const RunResult add = RunLogo(drive, c.args);
    EXPECT_EQ(add.exit_code, c.exit_code) << add.out << add.err;
    EXPECT_NE((c.exit_code == 0 ? add.out : add.err).find(c.says), std::string::npos)
        << add.out << add.err;
    EXPECT_EQ(drive.Files(), before);
    EXPECT_FALSE(drive.Exists("WINDOWS/RLE")) << "no folder made";
  }
}

// Ctrl-C while the logos are being made leaves RLE.ZIP as it was, and the
// message says so after the lines of the pictures made so far.
// A DOS path in a message comes with the host path it stands for, found
// or not.
TEST(LogoTool, MessagesGiveTheHostPathOfADosPath) {
  TempDrive drive;
  drive.Write("WINDOWS/SYSTEM/WIN.CNF", "loader");
  const RunResult list = RunLogo(drive, {"list"});
  EXPECT_EQ(list.exit_code, 1);
  EXPECT_EQ(list.err, "kavrin-logo: opening \\WINDOWS\\RLE\\RLE.ZIP (" +
                          drive.Path("WINDOWS/RLE/RLE.ZIP") + "): Path not found\n");
  // A picture that is not there is neither a file nor a member.
  const RunResult show = RunLogo(drive, {"show", "nothere.jpg"});
  EXPECT_EQ(show.exit_code, 1);
  EXPECT_EQ(show.err, "kavrin-logo: nothere.jpg: no such file, and no \\WINDOWS\\RLE\\RLE.ZIP (" +
                          drive.Path("WINDOWS/RLE/RLE.ZIP") + ") to hold a member of that name\n");
}

// An archive that cannot be written is found before any logo is made.
TEST(LogoAdd, AnArchiveItCannotWriteIsToldBeforeTheMaking) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  struct Case {
    const char* what;
    mode_t zip_mode;
    bool as_nobody;  // the drive is root's
    const char* why;
  };
  for (const Case& c : {Case{"read-only RLE.ZIP", 0444, false, "it has no write bit"},
                        Case{"root's archive, run by another user", 0666, true,
                             "it belongs to user 0"}}) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && geteuid() != 0) continue;  // only root can be another user here
    TempDrive drive;
    MakeInstallation(drive, ThreeLogos());
    drive.Write("in/sun.png", kPngBytes);
    const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
    ASSERT_EQ(chmod(zip.c_str(), c.zip_mode), 0);
    Shell("chmod -R a+rX '" + drive.root() + "'");
    const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
    RunOptions options;
    options.cwd = drive.root();
    options.env["DOSDRIVE_C"] = drive.root();
    options.as_nobody = c.as_nobody;
    const RunResult add =
        testing::Run({c.as_nobody ? ProgramNobodyCanRun("kavrin-logo") : Program("kavrin-logo"), "add",
             "in/sun.png"},
            options);
    if (add.exit_code == kCannotRunAsNobody) continue;
    EXPECT_EQ(add.exit_code, 1);
    EXPECT_EQ(add.out, "");
    EXPECT_NE(add.err.find("cannot write \\WINDOWS\\RLE\\RLE.ZIP (" + zip + "): "),
              std::string::npos)
        << add.err;
    EXPECT_NE(add.err.find(c.why), std::string::npos) << add.err;
    EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
  }
}

TEST(LogoAdd, AnInterruptWhileMakingSaysNothingWasAdded) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  if (!MadeWithConvert(drive, "mkdir in && for i in 1 2 3 4 5; do convert -seed $i -size 1200x900 plasma: in/p$i.jpg; done")) {
    GTEST_SKIP() << "ImageMagick's convert is needed";
  }
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  // Job control, so that the program in the background is not started
  // with the interrupt ignored; it gets the signal once it has told of
  // its first picture.
  const std::string script =
      "set -m\n"
      "'" + Program("kavrin-logo") + "' add in/p1.jpg in/p2.jpg in/p3.jpg in/p4.jpg in/p5.jpg"
      " >out.txt 2>err.txt &\n"
      "while ! grep -q '^\\[1/5\\]' out.txt; do kill -0 $! 2>/dev/null || break; sleep 0.02; done\n"
      "kill -INT $!\n"
      "wait $!; echo \"status $?\"\n";
  RunOptions options;
  options.cwd = drive.root();
  options.env = {{"DOSDRIVE_C", drive.root()}};
  const RunResult run = testing::Run({"/bin/bash", "-c", script}, options);
  EXPECT_EQ(run.out, "status 130\n") << drive.Read("out.txt") << drive.Read("err.txt");
  EXPECT_NE(drive.Read("out.txt").find("[1/5] in/p1.jpg -> P1.RLE: "), std::string::npos);
  EXPECT_EQ(drive.Read("out.txt").find("Added"), std::string::npos) << drive.Read("out.txt");
  EXPECT_NE(drive.Read("err.txt").find("kavrin-logo: interrupted; nothing was added to "
                                       "\\WINDOWS\\RLE\\RLE.ZIP\n"),
            std::string::npos)
      << drive.Read("err.txt");
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
  for (const std::string& f : drive.Files()) EXPECT_EQ(f.find("~KV"), std::string::npos) << f;
}

// The user's archive stays the user's: its owner, group and mode are kept,
// and a read-only one is not written at all.
TEST(LogoChanges, KeepTheArchivesOwnerAndRefuseReadOnly) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  if (geteuid() != 0) GTEST_SKIP() << "giving the archive to another user needs root";
  TempDrive drive;
  MakeInstallation(drive, ThreeLogos());
  drive.Write("NEW.RLE", ValidLogo(4));
  drive.Write("NEWER.RLE", ValidLogo(5));  // not in the archive yet when it is read-only
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  ASSERT_EQ(chown(zip.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(zip.c_str(), 0640), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "NEW.RLE"}, {"remove", "A.RLE"}, {"next", "C.RLE"}}) {
    ASSERT_EQ(RunLogo(drive, args).exit_code, 0) << args[0];
    struct stat st;
    ASSERT_EQ(stat(zip.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << args[0];
    EXPECT_EQ(st.st_gid, 65534u) << args[0];
    EXPECT_EQ(st.st_mode & 07777, 0640u) << args[0];
  }
  ASSERT_EQ(chmod(zip.c_str(), 0444), 0);
  const std::string before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "NEWER.RLE"}, {"remove", "B.RLE"}, {"next", "B.RLE"}}) {
    const RunResult run = RunLogo(drive, args);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_NE(run.err.find("\\WINDOWS\\RLE\\RLE.ZIP"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == before);
}

struct FullDiskCase {
  const char* name;
  std::vector<std::string> args;
  size_t free_bytes;
};

class LogoFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// RLE.ZIP is about 80 KB, and 50 KB are left free.
TEST_P(LogoFullDisk, LeavesWinComAndTheArchiveWhole) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  SmallDisk disk;
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  const TempDrive& drive = disk.drive();
  InstallationLayout layout = ThreeLogos();
  // A and B do not compress, so that RLE.ZIP is larger than the space
  // left; C stays a logo, for next.
  layout.pictures["A.RLE"] = RandomBytes(40000, 1);
  layout.pictures["B.RLE"] = RandomBytes(40000, 2);
  layout.win_com = RandomBytes(200000, 9);
  MakeInstallation(drive, layout);
  drive.Write("WINDOWS/WINCOM.SAV", RandomBytes(200000, 10));
  drive.Write("NEW.RLE", ValidLogo(4));  // for add
  const std::string zip_before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  disk.LeaveFree(GetParam().free_bytes);

  const RunResult run = RunLogo(drive, GetParam().args);
  EXPECT_EQ(run.exit_code, 1) << run.out;
  // Our own words for it, or libzip's.
  EXPECT_TRUE(run.err.find("Disk full") != std::string::npos ||
              run.err.find("No space left on device") != std::string::npos)
      << run.err;
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == zip_before);
  EXPECT_TRUE(ArchiveTestsClean(drive.Path("WINDOWS/RLE/RLE.ZIP")));
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com);
  const std::vector<std::string> files = drive.Files();
  for (const std::string& f : files) EXPECT_EQ(f.find("~KV"), std::string::npos) << f;
}

INSTANTIATE_TEST_SUITE_P(Commands, LogoFullDisk,
                         // Setting the comment rewrites only the archive's
                         // tail; it needs one block for its journal.
                         ::testing::Values(FullDiskCase{"Remove", {"remove", "C.RLE"}, 50 * 1024},
                                           FullDiskCase{"Add", {"add", "NEW.RLE"}, 50 * 1024},
                                           FullDiskCase{"Next", {"next", "C.RLE"}, 0},
                                           FullDiskCase{"Restore", {"restore"}, 50 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavrin::testing
