// What a run does to files of the user's that stand where it writes: a
// file under the chosen picture's name, read-only files, other users'
// files, and links at the run's scratch names and at the user's files.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr char kNobodyCannotRun[] =
    "cannot become nobody here, or nobody cannot enter $TMPDIR to run the programs";

// The report of a failure in quiet mode, as the error trap prints it.
std::string Report(int code, int step) {
  return " \r\nError =  " + std::to_string(code) + "   @ Line =  " + std::to_string(step) +
         " \r\n \r\n";
}

const std::string kInTheWay = "B.RLE in the current directory is in the way -- left as it is\r\n";

struct stat StatOf(const std::string& path) {
  struct stat st{};
  lstat(path.c_str(), &st);
  return st;
}

// A, B and C in RLE.ZIP with the comment A.RLE, so that a run installs B;
// the backup is made.
class UsersFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("zip") || !HaveProgram("unzip")) GTEST_SKIP() << "needs zip and unzip";
    layout.pictures = {{"A.RLE", LogoBytes(3000, 1)},
                       {"B.RLE", LogoBytes(4000, 2)},
                       {"C.RLE", LogoBytes(5000, 3)}};
    layout.comment = "A.RLE";
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
    zip_before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  }
  std::string Zip() const { return drive.Path("WINDOWS/RLE/RLE.ZIP"); }
  std::string WinComWith(const std::string& picture) const {
    return layout.loader + layout.logo_code + layout.pictures.at(picture);
  }
  // Dates a file: "old" before the archive was last written, "new" after.
  void Touch(const std::string& relative, const char* when) const {
    ASSERT_EQ(Shell("touch -d '" + std::string(when) + "' '" + drive.Path(relative) + "'")
                  .exit_code,
              0);
  }
  // Makes the drive nobody's, so that a run as nobody meets its own files.
  void GiveDriveToNobody() const {
    ASSERT_EQ(Shell("chown -R 65534:65534 '" + drive.root() + "'").exit_code, 0);
  }
  void ExpectNothingChanged() const {
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com) << "WIN.COM changed";
    EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == zip_before) << "RLE.ZIP changed";
  }

  TempDrive drive;
  InstallationLayout layout;
  std::string zip_before;
};

// The comment moves on, as it is written before the extraction; the file
// in the way is not written, copied into WIN.COM or deleted.
TEST_F(UsersFiles, FileUnderThePicturesNameIsLeftAlone) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"a file of its own", "THE USER'S OWN B.RLE"},
                        Case{"the user's copy, zipped into RLE.ZIP", layout.pictures.at("B.RLE")}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Shell("cp '" + Zip() + "' '" + Zip() + ".keep'").exit_code, 0);
    drive.Write("B.RLE", c.bytes);
    Touch("B.RLE", "2001-01-01");
    const struct stat before = StatOf(drive.Path("B.RLE"));

    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kInTheWay + Report(75, 400));
    EXPECT_TRUE(drive.Read("B.RLE") == c.bytes);
    const struct stat after = StatOf(drive.Path("B.RLE"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com);
    EXPECT_EQ(ArchiveComment(Zip()), "B.RLE");
    EXPECT_FALSE(drive.Exists("TEMP.$$$"));
    // The next run goes on with the picture after it.
    const RunResult next = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(next.out, "");
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == WinComWith("C.RLE"));
    EXPECT_TRUE(drive.Read("B.RLE") == c.bytes);

    drive.Write("WINDOWS/WIN.COM", layout.win_com);
    ASSERT_EQ(Shell("mv '" + Zip() + ".keep' '" + Zip() + "'").exit_code, 0);
  }
}

// An interrupted run writes the comment, extracts its picture and is
// stopped before it deletes it: that picture is the member byte for byte
// and newer than the archive. It blocks nothing and does not stay, and as
// it may as well be a copy the user took out by hand, the run says so.
TEST_F(UsersFiles, PictureLeftByAnInterruptedRunIsTakenAndRemoved) {
  Touch("WINDOWS/RLE/RLE.ZIP", "2001-01-01");
  struct Case {
    const char* what;
    std::string name;  // A: the comment's, B: this run's choice
  };
  for (const Case& c : {Case{"the picture the comment names", "A.RLE"},
                        Case{"the picture this run installs", "B.RLE"}}) {
    SCOPED_TRACE(c.what);
    drive.Write(c.name, layout.pictures.at(c.name));
    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.out, c.name + " in the current directory holds the archive's own bytes -- removed\r\n");
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == WinComWith("B.RLE"));
    EXPECT_FALSE(drive.Exists(c.name));
    EXPECT_EQ(ArchiveComment(Zip()), "B.RLE");
    ASSERT_EQ(Shell("echo A.RLE | zip -q -z '" + Zip() + "'").exit_code, 0);
    Touch("WINDOWS/RLE/RLE.ZIP", "2001-01-01");
  }
}

// Bytes that differ from the member, or a copy older than the archive,
// are the user's, under the comment's name too.
TEST_F(UsersFiles, UsersFileUnderTheCommentsNameStays) {
  drive.Write("A.RLE", layout.pictures.at("A.RLE"));
  Touch("A.RLE", "2001-01-01");
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == WinComWith("B.RLE"));
  EXPECT_TRUE(drive.Read("A.RLE") == layout.pictures.at("A.RLE"));
}

// No write bit: read-only for every writer, root included. Nothing of the
// rotation runs, so WIN.COM and the archive stay as they were.
TEST_F(UsersFiles, ReadOnlyWinComOrArchiveIs75AtStep400) {
  for (const bool as_nobody : {false, true}) {
    for (const char* file : {"WINDOWS/WIN.COM", "WINDOWS/RLE/RLE.ZIP"}) {
      SCOPED_TRACE(std::string(file) + (as_nobody ? " as nobody" : " as this user"));
      if (as_nobody) {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to give the drive to nobody";
        GiveDriveToNobody();
      }
      ASSERT_EQ(chmod(drive.Path(file).c_str(), 0444), 0);
      const RunResult run = RunKavrin(drive, {"{*}"}, {.as_nobody = as_nobody});
      if (run.exit_code == kCannotRunAsNobody) GTEST_SKIP() << kNobodyCannotRun;
      EXPECT_EQ(run.out, Report(75, 400));
      ExpectNothingChanged();
      EXPECT_EQ(StatOf(drive.Path(file)).st_mode & 07777, 0444u);
      EXPECT_EQ(drive.Files(), (std::vector<std::string>{
                                   "WINDOWS/RLE/RLE.ZIP", "WINDOWS/SYSTEM/VGALOGO.LGO",
                                   "WINDOWS/SYSTEM/WIN.CNF", "WINDOWS/WIN.COM",
                                   "WINDOWS/WINCOM.SAV"}));
      ASSERT_EQ(chmod(drive.Path(file).c_str(), 0666), 0);
    }
  }
}

// A replacement keeps the owner, group and mode; where this user could not
// give it the owner, nothing is replaced and the run says 70.
TEST_F(UsersFiles, ReplacementKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  ASSERT_EQ(chown(drive.Path("WINDOWS/WIN.COM").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(drive.Path("WINDOWS/WIN.COM").c_str(), 0640), 0);
  ASSERT_EQ(chown(Zip().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(Zip().c_str(), 0604), 0);
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == WinComWith("B.RLE"));
  for (const auto& [file, mode] : {std::pair{drive.Path("WINDOWS/WIN.COM"), 0640u},
                                   std::pair{Zip(), 0604u}}) {
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, kNobody) << file;
    EXPECT_EQ(st.st_gid, kNogroup) << file;
    EXPECT_EQ(st.st_mode & 07777, mode) << file;
  }
}

// Run as nobody, with one file left to root but writable by anyone.
TEST_F(UsersFiles, AnotherUsersFileIs70AtStep400) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the drive to nobody";
  GiveDriveToNobody();
  for (const char* file : {"WINDOWS/WIN.COM", "WINDOWS/RLE/RLE.ZIP"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(chown(drive.Path(file).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(drive.Path(file).c_str(), 0666), 0);  // anyone may write it in place
    const RunResult run = RunKavrin(drive, {"{*}"}, {.as_nobody = true});
    if (run.exit_code == kCannotRunAsNobody) GTEST_SKIP() << kNobodyCannotRun;
    EXPECT_EQ(run.out, Report(70, 400));
    ExpectNothingChanged();
    EXPECT_EQ(StatOf(drive.Path(file)).st_uid, 0u);
    ASSERT_EQ(chown(drive.Path(file).c_str(), kNobody, kNogroup), 0);
  }
}

// Something of the user's at the comment journal's name (a folder, a file)
// stays; the archive is still read, so the run chooses its picture, but
// the comment cannot be set past it: the run stops there, WIN.COM as it
// was, and the tools say what is in the way and where.
TEST_F(UsersFiles, SomethingAtTheJournalsNameStaysAndTheRunStopsBeforeTheExtraction) {
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a file");
    if (folder) {
      ASSERT_EQ(mkdir(drive.Path("WINDOWS/RLE/RLE.ZIP.KVJ").c_str(), 0755), 0);
    } else {
      drive.Write("WINDOWS/RLE/RLE.ZIP.KVJ", "the user's notes");
    }
    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, Report(57, 400));
    const std::string where =
        std::filesystem::canonical(drive.Path("WINDOWS/RLE")).string() + "/RLE.ZIP.KVJ is in the way";
    EXPECT_NE(run.err.find("PKUNZIP: reading "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("PKZIP: recovering "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
    ExpectNothingChanged();
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
    if (folder) {
      EXPECT_EQ(rmdir(drive.Path("WINDOWS/RLE/RLE.ZIP.KVJ").c_str()), 0);
    } else {
      EXPECT_EQ(drive.Read("WINDOWS/RLE/RLE.ZIP.KVJ"), "the user's notes");
      EXPECT_EQ(unlink(drive.Path("WINDOWS/RLE/RLE.ZIP.KVJ").c_str()), 0);
    }
  }
}

// Links planted at the scratch names are refused where the run meets them
// and stay as they were; what they point at is never opened.
TEST_F(UsersFiles, LinksAtTheScratchNamesAre75) {
  TempDrive outside;
  outside.Write("PRECIOUS.TXT", "KEEP ME");
  struct Case {
    const char* what;
    const char* name;
    bool dangling;
    std::string out;
  };
  for (const Case& c : {Case{"listing", "TEMP.$$$", false, Report(75, 200)},
                        Case{"listing, dangling", "TEMP.$$$", true, Report(75, 200)},
                        Case{"picture", "B.RLE", false, kInTheWay + Report(75, 400)},
                        Case{"picture, dangling", "B.RLE", true, kInTheWay + Report(75, 400)}}) {
    SCOPED_TRACE(c.what);
    const std::string target = outside.Path(c.dangling ? "GONE.TXT" : "PRECIOUS.TXT");
    ASSERT_EQ(symlink(target.c_str(), drive.Path(c.name).c_str()), 0);
    const RunResult run = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(outside.Files(), std::vector<std::string>{"PRECIOUS.TXT"});
    EXPECT_EQ(outside.Read("PRECIOUS.TXT"), "KEEP ME");
    EXPECT_TRUE(S_ISLNK(StatOf(drive.Path(c.name)).st_mode)) << "the link was removed";
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com);
    ASSERT_EQ(unlink(drive.Path(c.name).c_str()), 0);
    ASSERT_EQ(Shell("echo A.RLE | zip -q -z '" + Zip() + "'").exit_code, 0);
  }
}

// A second name of a file of the user's is a link too: the listing would
// empty the file it shares.
TEST_F(UsersFiles, HardLinkAtTheListingIs75AtStep200) {
  drive.Write("NOTES.TXT", "MY NOTES");
  ASSERT_EQ(link(drive.Path("NOTES.TXT").c_str(), drive.Path("TEMP.$$$").c_str()), 0);
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.out, Report(75, 200));
  EXPECT_EQ(drive.Read("NOTES.TXT"), "MY NOTES");
  EXPECT_TRUE(drive.Exists("TEMP.$$$"));
  ExpectNothingChanged();
}

// Links the user made at WIN.COM and RLE.ZIP are followed when their
// target exists: the target is replaced and the link stays.
TEST_F(UsersFiles, UsersLinksToExistingFilesAreFollowed) {
  ASSERT_EQ(Shell("mkdir -p '" + drive.Path("REAL") + "' && mv '" + drive.Path("WINDOWS/WIN.COM") +
                  "' '" + Zip() + "' '" + drive.Path("REAL") + "'")
                .exit_code,
            0);
  ASSERT_EQ(symlink("../REAL/WIN.COM", drive.Path("WINDOWS/WIN.COM").c_str()), 0);
  ASSERT_EQ(symlink("../../REAL/RLE.ZIP", Zip().c_str()), 0);
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(drive.Read("REAL/WIN.COM") == WinComWith("B.RLE"));
  EXPECT_EQ(ArchiveComment(drive.Path("REAL/RLE.ZIP")), "B.RLE");
  EXPECT_TRUE(S_ISLNK(StatOf(drive.Path("WINDOWS/WIN.COM")).st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(Zip()).st_mode));
}

// A dangling link at WINCOM.SAV: the backup is not made through it.
TEST_F(UsersFiles, DanglingLinkAtTheBackupIs75AtStep150) {
  TempDrive outside;
  ASSERT_EQ(unlink(drive.Path("WINDOWS/WINCOM.SAV").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path("SAVED.COM").c_str(), drive.Path("WINDOWS/WINCOM.SAV").c_str()),
            0);
  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_NE(run.out.find("Unexpected error saving \\WINDOWS\\WIN.COM to \\WINDOWS\\WINCOM.SAV"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Error =  75   @ Line =  150 "), std::string::npos) << run.out;
  EXPECT_EQ(outside.Files(), std::vector<std::string>{});
  ExpectNothingChanged();
}

}  // namespace
}  // namespace kavrin::testing
