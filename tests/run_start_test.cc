// The installation checks, the one-time backup and the command line end to
// end: build/bin/kavrin with the project's own interpreter and archive
// tools, on temporary drives.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

// Every file of the drive with its bytes.
std::map<std::string, std::string> Snapshot(const TempDrive& drive) {
  std::map<std::string, std::string> files;
  for (const std::string& file : drive.Files()) files[file] = drive.Read(file);
  return files;
}

// Standard output is a pipe: every line ends in CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::string kPictureA = LogoBytes(200, 21);
const std::string kPictureB = LogoBytes(200, 22);
const InstallationLayout kLayout = {.pictures = {{"A.RLE", kPictureA}, {"B.RLE", kPictureB}},
                                    .comment = "A.RLE"};

class InstallationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"kavrin", "kvcmd", "pkzip", "pkunzip"}) {
      if (!HaveProgram(Program(name))) GTEST_SKIP() << "needs build/bin/" << name;
    }
    if (!HaveProgram("zip") || !HaveProgram("unzip")) GTEST_SKIP() << "needs zip and unzip";
  }
  // kavrin on drive C, with drive D mapped to a second folder.
  RunResult RunWithDriveD(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {Program("kavrin")};
    argv.insert(argv.end(), words.begin(), words.end());
    RunOptions options;
    options.cwd = drive.root();
    options.env = {{"DOSDRIVE_C", drive.root()}, {"DOSDRIVE_D", drive_d.root()}};
    options.unset = {"COMSPEC"};
    return testing::Run(argv, options);
  }

  TempDrive drive;
  TempDrive drive_d;
};

struct MissingCase {
  std::vector<std::string> missing;
  bool backup;
  const char* line;
};

TEST_F(InstallationEndToEnd, EachMissingPieceSaysOneThingAndChangesNothing) {
  const MissingCase cases[] = {
      {{"WINDOWS/SYSTEM/WIN.CNF"}, true, "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!"},
      {{"WINDOWS/SYSTEM/VGALOGO.LGO"}, true,
       "Cannot find \\WINDOWS\\SYSTEM\\VGALOGO.LGO -- aborting!"},
      {{"WINDOWS/WIN.COM"}, true, "Cannot find \\WINDOWS\\WIN.COM -- aborting!"},
      {{"WINDOWS/WIN.COM"}, false, "Cannot find \\WINDOWS\\WIN.COM -- aborting!"},
      {{"WINDOWS/SYSTEM/WIN.CNF", "WINDOWS/SYSTEM/VGALOGO.LGO"}, true,
       "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.line);
    TempDrive fresh;
    MakeInstallation(fresh, kLayout);
    if (c.backup) fresh.Write("WINDOWS/WINCOM.SAV", "saved before");
    for (const std::string& piece : c.missing) ASSERT_EQ(std::remove(fresh.Path(piece).c_str()), 0);
    const auto before = Snapshot(fresh);

    const RunResult run = RunKavrin(fresh, {"{*}"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, Lines({c.line}));
    EXPECT_EQ(Snapshot(fresh), before);  // nothing listed, copied or changed
  }
}

TEST_F(InstallationEndToEnd, FirstRunSavesWinComOnceAndLaterRunsLeaveTheBackup) {
  MakeInstallation(drive, kLayout);
  const std::string original = drive.Read("WINDOWS/WIN.COM");

  const RunResult first = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out,
            Lines({"", "Saving \\WINDOWS\\WIN.COM as \\WINDOWS\\WINCOM.SAV  --  This is only done "
                       "once!"}));
  EXPECT_EQ(drive.Read("WINDOWS/WINCOM.SAV"), original);
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), kLayout.loader + kLayout.logo_code + kPictureB);

  const RunResult second = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(drive.Read("WINDOWS/WINCOM.SAV"), original);
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), kLayout.loader + kLayout.logo_code + kPictureA);
}

// Standard output is not a terminal: no colours. The box is drawn in code
// page 437 bytes, or in UTF-8 when the locale's character set is UTF-8.
TEST_F(InstallationEndToEnd, BannerComesFirstInTheConsolesCharacterSet) {
  MakeInstallation(drive, kLayout);
  drive.Write("WINDOWS/WINCOM.SAV", "saved before");
  struct Box {
    const char* lang;
    std::string top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
  };
  const Box boxes[] = {
      {"C", "\xC9", "\xCD", "\xBB", "\xBA", "\xC8", "\xBC"},
      {"C.UTF-8", "╔", "═", "╗", "║", "╚", "╝"},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.lang);
    std::string rule;
    for (int i = 0; i < 33; ++i) rule += box.horizontal;
    RunOptions options;
    options.cwd = drive.root();
    options.env = {{"DOSDRIVE_C", drive.root()}, {"LANG", box.lang}};
    options.unset = {"COMSPEC"};
    const RunResult run = testing::Run({Program("kavrin")}, options);
    EXPECT_EQ(run.exit_code, 0);
    const std::vector<std::string> lines = {
        " " + box.top_left + rule + box.top_right,
        " " + box.vertical + " Kavrin  Ver 3.1b (C) Kavrin Dev " + box.vertical,
        " " + box.vertical + "   for Windows 3.1   02/14/93    " + box.vertical,
        " " + box.bottom_left + rule + box.bottom_right,
    };
    EXPECT_EQ(run.out, Lines(lines));
  }
}

// Words typed on a UTF-8 host come back as typed, and find the host folder
// of that name; in the C locale the same bytes pass through unchanged.
TEST_F(InstallationEndToEnd, WordsComeBackAsTypedInEitherCharacterSet) {
  const std::string folder = "\xC3\x84\xC3\x96";  // "ÄÖ", as a UTF-8 host spells it
  for (const char* lang : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(lang);
    TempDrive c;
    MakeInstallation(c, kLayout);
    ASSERT_EQ(rename(c.Path("WINDOWS").c_str(), c.Path(folder).c_str()), 0);
    RunOptions options;
    options.cwd = c.root();
    options.env = {{"DOSDRIVE_C", c.root()}, {"LANG", lang}};
    options.unset = {"COMSPEC"};
    const std::string dir = "C:\\" + folder;
    const RunResult run = testing::Run(
        {Program("kavrin"), "{*}", "/W=" + dir, "/Z=" + dir + "\\RLE"}, options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, Lines({"", "Saving " + dir + "\\WIN.COM as " + dir +
                                      "\\WINCOM.SAV  --  This is only done once!"}));
    EXPECT_TRUE(c.Read(folder + "/WIN.COM") ==
                ImageOf(kLayout, PictureAfter(kLayout, kLayout.comment)));
    const RunResult missing = testing::Run({Program("kavrin"), "{*}", "/W=C:\\\xC3\x96"}, options);
    EXPECT_EQ(missing.out, Lines({"Cannot find C:\\\xC3\x96\\SYSTEM\\WIN.CNF -- aborting!"}));
  }
}

TEST_F(InstallationEndToEnd, DirectoriesOnDriveDCarryMessagesAndCommands) {
  MakeInstallation(drive_d, kLayout);
  const std::string original = drive_d.Read("WINDOWS/WIN.COM");
  const RunResult run = RunWithDriveD({"/W=D:\\WINDOWS", "/z=d:\\windows\\rle\\", "{*}"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            Lines({"", "Saving D:\\WINDOWS\\WIN.COM as D:\\WINDOWS\\WINCOM.SAV  --  This is only "
                       "done once!"}));
  EXPECT_EQ(drive_d.Read("WINDOWS/WINCOM.SAV"), original);
  EXPECT_EQ(drive_d.Read("WINDOWS/WIN.COM"), kLayout.loader + kLayout.logo_code + kPictureB);
  EXPECT_EQ(ArchiveComment(drive_d.Path("WINDOWS/RLE/RLE.ZIP")), "B.RLE");
  EXPECT_EQ(drive.Files(), std::vector<std::string>{});  // the listing is gone from C:

  ASSERT_EQ(std::remove(drive_d.Path("WINDOWS/SYSTEM/WIN.CNF").c_str()), 0);
  const RunResult missing = RunWithDriveD({"/W=D:\\WINDOWS\\\\", "{*}"});
  EXPECT_EQ(missing.out, Lines({"Cannot find D:\\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!"}));
}

struct BadWordsCase {
  const char* name;
  std::vector<std::string> words;
  std::string out;
};

// Whatever the words, an outcome the rules define, exit code 0.
TEST_F(InstallationEndToEnd, BadWordsGiveTheirDefinedOutcome) {
  const BadWordsCase cases[] = {
      {"unmapped drive", {"/W=Q:\\WIN", "{*}"},
       Lines({"Cannot find Q:\\WIN\\SYSTEM\\WIN.CNF -- aborting!"})},
      {"bad character", {"/W=C:\\A+B", "{*}"},
       Lines({"Cannot find C:\\A+B\\SYSTEM\\WIN.CNF -- aborting!"})},
      {"command tail over the text limit", {std::string(40000, 'X')},
       Lines({" ", "Error =  5    @ Line =  0 ", " "})},
  };
  for (const BadWordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive fresh;
    MakeInstallation(fresh, kLayout);
    const auto before = Snapshot(fresh);
    const RunResult run = RunKavrin(fresh, c.words);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(Snapshot(fresh), before);
  }
}

// With a 28-character Windows folder the rebuild command is longer than 124
// characters: it fails at step 400, after the comment was changed and the
// picture extracted (which is therefore left behind), and WIN.COM stays.
TEST_F(InstallationEndToEnd, CommandOverTheLimitIsAStep400Failure) {
  MakeInstallation(drive, kLayout);
  const std::string folder = "LONGNAME/SUBDIR12/SUBDIR34";
  for (const char* piece : {"SYSTEM/WIN.CNF", "SYSTEM/VGALOGO.LGO", "WIN.COM"})
    drive.Write(folder + "/" + piece, drive.Read(std::string("WINDOWS/") + piece));
  drive.Write(folder + "/WINCOM.SAV", "saved before");
  const RunResult run = RunKavrin(drive, {"/W=\\LONGNAME\\SUBDIR12\\SUBDIR34", "{*}"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, Lines({" ", "Error =  5    @ Line =  400 ", " "}));
  EXPECT_EQ(drive.Read(folder + "/WIN.COM"), kLayout.win_com);
  // Every line is checked before the first runs: nothing has changed.
  EXPECT_EQ(ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP")), "A.RLE");
  EXPECT_FALSE(drive.Exists("B.RLE"));
  EXPECT_FALSE(drive.Exists("TEMP.$$$"));
}

// A Linux user's slashes in the folder words read as backslashes.
TEST_F(InstallationEndToEnd, ForwardSlashesInTheFolderWordsReadAsBackslashes) {
  MakeInstallation(drive, kLayout);
  drive.Write("WINDOWS/WINCOM.SAV", "saved before");
  const RunResult run = RunKavrin(drive, {"/W=C:/WINDOWS", "/Z=c:/windows//rle/", "{*}"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), kLayout.loader + kLayout.logo_code + kPictureB);
  EXPECT_EQ(ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP")), "B.RLE");
}

// Words with two dashes are the host's: they answer and touch nothing, not
// even on an installation whose first run would make the backup.
TEST_F(InstallationEndToEnd, HelpAndVersionTouchNothing) {
  MakeInstallation(drive, kLayout);
  const auto before = Snapshot(drive);
  const RunResult help = RunKavrin(drive, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kavrin [/W=dir] [/Z=dir] [{*}]\n")) << help.out;
  const RunResult version = RunKavrin(drive, {"/W=C:\\WINDOWS", "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "kavrin 3.1b\n");
  const RunResult unknown = RunKavrin(drive, {"--quiet"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("--quiet"), std::string::npos) << unknown.err;
  EXPECT_EQ(Snapshot(drive), before);
}

// An answer that cannot be written (a full disk behind standard output) is
// exit code 1, not a silent 0.
TEST(HostWordsOnAFullDisk, AnUnwrittenAnswerIs1) {
  if (!HaveProgram(Program("kavrin"))) GTEST_SKIP() << "needs build/bin/kavrin";
  for (const char* word : {"--help", "--version"}) {
    const RunResult run = Shell("'" + Program("kavrin") + "' " + word + " > /dev/full");
    EXPECT_EQ(run.exit_code, 1) << word;
  }
}

// Started from a current folder that is gone, the run cannot set itself
// up: 255 and one line, before the trap is armed. --help still answers.
TEST(DeletedCurrentFolder, ARunEndsWith255AndHelpStillAnswers) {
  if (!HaveProgram(Program("kavrin"))) GTEST_SKIP() << "needs build/bin/kavrin";
  TempDrive drive;
  const std::string gone = drive.Path("gone");
  const std::string from_gone = "mkdir '" + gone + "' && cd '" + gone + "' && rmdir '" + gone +
                                "' && exec '" + Program("kavrin") + "'";
  const RunResult run = Shell(from_gone + " 2>&1");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "kavrin: File not found\n");
  const RunResult help = Shell(from_gone + " --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kavrin")) << help.out;
}

}  // namespace
}  // namespace kavrin::testing
