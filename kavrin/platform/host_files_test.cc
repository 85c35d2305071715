/*
 * Runs HostFiles against real files in a temporary folder mapped as drive C. Tests plant host
 * files through root_, call files_ with DOS names in varying case, and then compare the text
 * returned, the DOS error code that CodeOf reports, or what is left in the folder. Refused calls
 * are often followed by a look at the host file, since a right code alone would not show that
 * nothing was emptied or deleted. Tests that depend on permission bits go through
 * CodeWherePermissionsApply, because root is not held back by them.
 */
#include "kavrin/platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/in_child.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;

// ExpectRefused turns this value into a skip, so it must stay apart from the DOS codes the tests
// expect, which run from 5 to 76.
constexpr int kCannotDropRoot = 250;

// Root writes through permission bits, so where they do not stop us the
// call runs in a child that has become "nobody". Returns the DOS code, or
// kCannotDropRoot.
int CodeWherePermissionsApply(const std::string& read_only_file, std::function<void()> call) {
  // A probe only: without O_TRUNC the file keeps its contents. When the open fails, permission
  // bits already bind this process and the call can run right here.
  const int fd = open(read_only_file.c_str(), O_WRONLY);
  if (fd < 0) return CodeOf(call);
  close(fd);
  // Giving up root cannot be undone, so it happens in the child. What the call changes in files_
  // stays there too; only the code and changes on disk reach the test.
  return InChild([&] {
    // The group goes first: after setuid the process would no longer have the right to change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) return kCannotDropRoot;
    return CodeOf(call);
  });
}

// Drive C over a folder with the mixed-case names of a mounted image.
class HostFilesTest : public ::testing::Test {
 protected:
  // Drives() reads root_ while fs_ is being built, and files_ keeps a reference to fs_. The
  // declaration order root_, fs_, files_ is therefore needed; it also makes files_ close its
  // descriptors before the other two are destroyed.
  HostFilesTest() : fs_(Drives()), files_(fs_) {
    root_.Write("Windows/win.com", "WIN");
    root_.Write("Windows/System/Win.Cnf", "CNF");
    // The s suffix keeps the bytes after the embedded NUL. The literal is split after \x1a because
    // the A of AFTER is a hex digit and would be taken into the escape.
    root_.Write("temp.$$$", "ONE\r\nTWO\rTH\nR\0EE\r\n\x1a" "AFTER CTRL-Z\r\n"s);
  }
  // Only C is mapped, which is why a name on F: gives 68 in OpeningFailuresGiveTheirCodes.
  DriveMap Drives() const {
    DriveMap drives;
    drives.Map('C', root_.path());
    return drives;
  }
  TempFolder root_;
  DosFileSystem fs_;
  HostFiles files_;
};

// CR LF and a lone CR both end a line, while a lone LF stays in the text and a NUL is dropped, so
// TH, LF, R, NUL, EE reads as "TH\nREE". Ctrl-Z ends the file although more bytes follow it, and
// reading on gives 62.
TEST_F(HostFilesTest, ReadsLinesUpToCtrlZ) {
  files_.Open("TEMP.$$$", OpenMode::kInput, 1);
  EXPECT_EQ(files_.ReadLine(1), "ONE");
  EXPECT_EQ(files_.ReadLine(1), "TWO");
  EXPECT_FALSE(files_.AtEnd(1));
  EXPECT_EQ(files_.ReadLine(1), "TH\nREE");
  EXPECT_TRUE(files_.AtEnd(1));
  EXPECT_EQ(CodeOf([&] { files_.ReadLine(1); }), 62);
}

TEST_F(HostFilesTest, FreeFileIsTheLowestNumberNotInUse) {
  EXPECT_EQ(files_.FreeFile(), 1);
  files_.Open("\\WINDOWS\\WIN.COM", OpenMode::kInput, 1);
  files_.Open("\\WINDOWS\\SYSTEM\\WIN.CNF", OpenMode::kInput, 2);
  files_.Open("TEMP.$$$", OpenMode::kInput, 3);
  files_.Close(2);
  // Number 3 is still open, so the answer has to come from the gap at 2 and not from the highest
  // number in use.
  EXPECT_EQ(files_.FreeFile(), 2);
  files_.CloseAll();
  EXPECT_EQ(files_.FreeFile(), 1);
  files_.Open("\\WINDOWS\\WIN.COM", OpenMode::kInput, 1);  // CloseAll let it go
}

// One name can fill all 255 numbers because the null device skips the check for a file already
// open. FreeFile then runs out of candidates and throws 67.
TEST_F(HostFilesTest, NoNumberLeftIsTooManyFiles) {
  for (int number = 1; number <= 255; ++number) files_.Open("NUL", OpenMode::kOutput, number);
  EXPECT_EQ(CodeOf([&] { files_.FreeFile(); }), 67);
}

TEST_F(HostFilesTest, AFileOrNumberAlreadyOpenIs55) {
  files_.Open("\\WINDOWS\\WIN.COM", OpenMode::kInput, 1);
  // The file differs but the number is taken, so the number alone causes this 55. The loop below
  // tests the opposite: a free number and a file in use.
  EXPECT_EQ(CodeOf([&] { files_.Open("TEMP.$$$", OpenMode::kInput, 1); }), 55);
  // Open files are compared by device and inode, so neither case nor a detour through ".." hides
  // that this is the file under number 1.
  for (const Text name : {"\\windows\\win.com", "\\WINDOWS\\SYSTEM\\..\\Win.Com"})
    for (OpenMode mode : {OpenMode::kInput, OpenMode::kOutput, OpenMode::kAppend})
      EXPECT_EQ(CodeOf([&] { files_.Open(name, mode, 2); }), 55) << name;
  EXPECT_EQ(root_.Read("Windows/win.com"), "WIN");  // not emptied by the refused open
  // Number 2 is still free, which shows that the refused opens above left no entry behind.
  files_.Open("NUL", OpenMode::kOutput, 2);
  files_.Open("\\WINDOWS\\NUL.TXT", OpenMode::kOutput, 3);
}

TEST_F(HostFilesTest, OpeningFailuresGiveTheirCodes) {
  root_.MakeFolder("Folder");
  ASSERT_EQ(mkfifo(root_.Path("pipe").c_str(), 0666), 0);  // would wait for a writer
  // A listing that never ends: NUL bytes are dropped, so no line would either.
  ASSERT_EQ(symlink("/dev/zero", root_.Path("zero.rle").c_str()), 0);
  // A missing folder is 76 in all three modes, whereas a missing file is 53 only for input, since
  // output and append would create it.
  const struct { Text path; OpenMode mode; int code; } cases[] = {
      {"\\WINDOWS\\MISSING.COM", OpenMode::kInput, 53},
      {"\\NOWHERE\\WIN.COM", OpenMode::kInput, 76},
      {"\\NOWHERE\\WIN.COM", OpenMode::kOutput, 76},
      {"\\NOWHERE\\WIN.COM", OpenMode::kAppend, 76},
      {"\\FOLDER", OpenMode::kInput, 75},
      {"\\FOLDER", OpenMode::kOutput, 75},
      {"\\WINDOWS\\", OpenMode::kAppend, 75},
      {"PIPE", OpenMode::kInput, 75},
      {"PIPE", OpenMode::kOutput, 75},
      {"ZERO.RLE", OpenMode::kInput, 75},
      {"ZERO.RLE", OpenMode::kAppend, 75},
      {"F:\\WIN.COM", OpenMode::kInput, 68},
      {"WIN|COM", OpenMode::kOutput, 64},
      {"*.COM", OpenMode::kInput, 64},
  };
  // Number 1 serves for all the cases: a refused open must leave it free, or the next case would
  // get 55 instead of its own code.
  for (const auto& c : cases)
    EXPECT_EQ(CodeOf([&] { files_.Open(c.path, c.mode, 1); }), c.code) << c.path;
  // Open checks the number before it looks up the name, so 0 and 256, just outside 1 to 255, give
  // 5 even for a file that exists.
  EXPECT_EQ(CodeOf([&] { files_.Open("TEMP.$$$", OpenMode::kInput, 0); }), 5);
  EXPECT_EQ(CodeOf([&] { files_.Open("TEMP.$$$", OpenMode::kInput, 256); }), 5);
}

// The run's scratch file is opened only as a plain read-write file of one
// name; what is refused is refused before the number is looked at.
TEST_F(HostFilesTest, OpenScratchRefusesWhatIsNoPlainFileOfItsOwn) {
  root_.MakeFolder("Folder");
  ASSERT_EQ(mkfifo(root_.Path("pipe").c_str(), 0666), 0);
  ASSERT_EQ(symlink("temp.$$$", root_.Path("LINK").c_str()), 0);
  ASSERT_EQ(symlink("GONE", root_.Path("DANGLING").c_str()), 0);
  // From here temp.$$$ has two names as well, so the successful open at the end uses WIN.COM.
  ASSERT_EQ(link(root_.Path("temp.$$$").c_str(), root_.Path("SECOND").c_str()), 0);
  root_.Write("LOCKED", "keep");
  ASSERT_EQ(chmod(root_.Path("LOCKED").c_str(), 0444), 0);
  // The last three cases fix the order of checks: a link with number 0 is still 75, but a missing
  // file with number 0 is 5, because there is no entry to refuse and the number is checked before
  // 53 is thrown.
  const struct { Text path; int number; int code; } cases[] = {
      {"MISSING", 1, 53},  {"\\NOWHERE\\TEMP.$$$", 1, 76},
      {"LINK", 1, 75},     {"DANGLING", 1, 75}, {"SECOND", 1, 75},  {"LOCKED", 1, 75},
      {"FOLDER", 1, 75},   {"PIPE", 1, 75},     {"NUL", 1, 75},     {"LINK", 0, 75},
      {"MISSING", 0, 5},   {"\\WINDOWS\\WIN.COM", 256, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodeOf([&] { files_.OpenScratch(c.path, c.number); }), c.code) << c.path;
  // The file holds no line end, so this also shows that a last line without one is returned whole.
  files_.OpenScratch("\\WINDOWS\\WIN.COM", 1);
  EXPECT_EQ(files_.ReadLine(1), "WIN");
  EXPECT_EQ(CodeOf([&] { files_.OpenScratch("\\windows\\win.com", 2); }), 55);
}

// An existing file is found whatever its case and keeps its host spelling, so win.com stays lower
// case while wincom.sav is created as WINCOM.SAV. Append creates a missing file too, but leaves
// CNF in place where output empties WIN.
TEST_F(HostFilesTest, OutputEmptiesTheExistingHostFileAndCreatesUpperCase) {
  files_.Open("\\windows\\WIN.COM", OpenMode::kOutput, 1);
  files_.Open("\\WINDOWS\\wincom.sav", OpenMode::kOutput, 2);
  files_.Open("\\Windows\\System\\win.cnf", OpenMode::kAppend, 3);
  files_.Open("\\WINDOWS\\new.log", OpenMode::kAppend, 4);
  files_.CloseAll();
  // ElementsAre compares in order; the names are expected in byte order, capitals before small
  // letters.
  EXPECT_THAT(root_.Names("Windows"), ElementsAre("NEW.LOG", "System", "WINCOM.SAV", "win.com"));
  EXPECT_EQ(root_.Read("Windows/win.com"), "");
  EXPECT_EQ(root_.Read("Windows/System/Win.Cnf"), "CNF");
}

// Number 1 is open but has no reader, and number 2 is not open at all; ReaderOf answers both with
// 5.
TEST_F(HostFilesTest, ReadingWhatIsNotOpenForInputIs5) {
  files_.Open("TEMP.$$$", OpenMode::kAppend, 1);
  EXPECT_EQ(CodeOf([&] { files_.ReadLine(1); }), 5);
  EXPECT_EQ(CodeOf([&] { files_.AtEnd(2); }), 5);
  files_.Close(2);  // not open: nothing happens
}

// The bytes as they are, Ctrl-Z and NUL included; no file number is taken.
TEST_F(HostFilesTest, ReadStartGivesTheFirstBytesWhateverTheyAre) {
  // Ten bytes in all: asking for 6 stops after the CR LF, and asking for 100 gives the ten without
  // an error or padding.
  root_.Write("B.RLE", "BM\0\x1a\r\nrest"s);
  EXPECT_EQ(files_.ReadStart("b.rle", 6), "BM\0\x1a\r\n"s);
  EXPECT_EQ(files_.ReadStart("B.RLE", 100), "BM\0\x1a\r\nrest"s);
  EXPECT_EQ(files_.ReadStart("B.RLE", 0), "");
  EXPECT_EQ(files_.FreeFile(), 1);
  EXPECT_EQ(CodeOf([&] { files_.ReadStart("NONE.RLE", 6); }), 53);
  EXPECT_EQ(CodeOf([&] { files_.ReadStart("\\NOWHERE\\B.RLE", 6); }), 76);
  EXPECT_EQ(CodeOf([&] { files_.ReadStart("\\WINDOWS", 6); }), 75);  // a folder
}

TEST_F(HostFilesTest, ReadEndGivesTheLastBytes) {
  // Fifteen bytes, so the last 7 start at offset 8, just after the NUL. A count above the size
  // starts at 0 instead of wrapping below it. The literal is split after \x06 because the e of
  // "end" is a hex digit.
  root_.Write("RLE.ZIP", "members\0PK\x05\x06" "end"s);
  EXPECT_EQ(files_.ReadEnd("rle.zip", 7), "PK\x05\x06" "end"s);
  EXPECT_EQ(files_.ReadEnd("RLE.ZIP", 100), "members\0PK\x05\x06" "end"s);
  EXPECT_EQ(files_.ReadEnd("RLE.ZIP", 0), "");
  EXPECT_EQ(files_.FreeFile(), 1);
  EXPECT_EQ(CodeOf([&] { files_.ReadEnd("NONE.ZIP", 6); }), 53);
  EXPECT_EQ(CodeOf([&] { files_.ReadEnd("\\WINDOWS", 6); }), 75);
}

TEST_F(HostFilesTest, DeleteRemovesTheHostFile) {
  files_.Delete("\\WINDOWS\\SYSTEM\\WIN.CNF");
  EXPECT_THAT(root_.Names("Windows/System"), ElementsAre());
  EXPECT_EQ(CodeOf([&] { files_.Delete("\\WINDOWS\\SYSTEM\\WIN.CNF"); }), 53);
  EXPECT_EQ(CodeOf([&] { files_.Delete("\\NOWHERE\\WIN.CNF"); }), 76);
  // Folders are left out of the files to delete, so nothing matches and the code is 53, not the 75
  // that opening a folder gives.
  EXPECT_EQ(CodeOf([&] { files_.Delete("\\WINDOWS\\SYSTEM"); }), 53);  // a folder
  // A link to a folder is no file either; the link stays.
  ASSERT_EQ(symlink("Windows", root_.Path("FOLDER").c_str()), 0);
  EXPECT_EQ(CodeOf([&] { files_.Delete("FOLDER"); }), 53);
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Path("FOLDER")));
}

TEST_F(HostFilesTest, DeleteOfAnOpenFileIs55AndKeepsIt) {
  files_.Open("TEMP.$$$", OpenMode::kInput, 1);
  EXPECT_EQ(CodeOf([&] { files_.Delete("temp.$$$"); }), 55);
  // The wildcard takes in the open file, and Delete checks all its matches before it unlinks the
  // first.
  EXPECT_EQ(CodeOf([&] { files_.Delete("*.*"); }), 55);
  EXPECT_EQ(root_.Read("temp.$$$").substr(0, 3), "ONE");
  files_.Close(1);
  files_.Delete("temp.$$$");
}

// a.rle and B.RLE go whatever their case. Dir.RLE matches but is a folder, and landscape.rle stays
// because its nine-letter base name does not fit the eight of a DOS name.
TEST_F(HostFilesTest, DeleteWithWildcardsTakesVisibleFilesOnly) {
  for (const char* name : {"RLE/a.rle", "RLE/B.RLE", "RLE/landscape.rle", "RLE/c.txt"})
    root_.Write(name, "");
  root_.MakeFolder("RLE/Dir.RLE");
  files_.Delete("\\RLE\\*.RLE");
  EXPECT_THAT(root_.Names("RLE"), ElementsAre("Dir.RLE", "c.txt", "landscape.rle"));
}

class HostFilesReadOnlyTest : public HostFilesTest {
 protected:
  void SetUp() override {
    root_.Write("Locked.txt", "KEEP");
    ASSERT_EQ(chmod(root_.Path("Locked.txt").c_str(), 0444), 0);
    // Deleting needs write permission on the folder, not on the file. Without this, "nobody" would
    // be stopped by the folder and the 75 would say nothing about the read-only file.
    ASSERT_EQ(chmod(root_.path().c_str(), 0777), 0);  // "nobody" may work in it
  }
  void ExpectRefused(std::function<void()> call) {
    const int code = CodeWherePermissionsApply(root_.Path("Locked.txt"), call);
    // GTEST_SKIP returns from this helper only, so a test should have nothing after its call to
    // ExpectRefused.
    if (code == kCannotDropRoot) GTEST_SKIP() << "root cannot become nobody here";
    EXPECT_EQ(code, 75);
    EXPECT_EQ(root_.Read("Locked.txt"), "KEEP");
  }
};

TEST_F(HostFilesReadOnlyTest, OpeningForOutputIs75) {
  ExpectRefused([&] { files_.Open("LOCKED.TXT", OpenMode::kOutput, 1); });
}

TEST_F(HostFilesReadOnlyTest, AppendingIs75) {
  ExpectRefused([&] { files_.Open("locked.txt", OpenMode::kAppend, 1); });
}

// The folder is open to all, so unlink itself would succeed; the refusal has to come from the
// check Delete makes beforehand.
TEST_F(HostFilesReadOnlyTest, DeletingIs75) {
  ExpectRefused([&] { files_.Delete("LOCKED.TXT"); });
}

// What the utility's checks see before a command writes: links as links,
// with what they point at, and the attributes of the file itself.
TEST_F(HostFilesTest, ExamineTellsWhatStandsUnderTheName) {
  root_.Write("Plain.rle", "123456789");
  root_.Write("LOCKED", "x");
  ASSERT_EQ(chmod(root_.Path("LOCKED").c_str(), 0444), 0);
  ASSERT_EQ(symlink("Plain.rle", root_.Path("LINK").c_str()), 0);
  ASSERT_EQ(symlink("GONE", root_.Path("DANGLING").c_str()), 0);
  ASSERT_EQ(link(root_.Path("LOCKED").c_str(), root_.Path("SECOND").c_str()), 0);
  struct Case {
    const char* name;
    bool exists, link, target_missing, plain, other_names, read_only;
    uint64_t size;
  };
  // LINK shows the size and kind of its target, while DANGLING stops at target_missing with the
  // remaining facts unset. SECOND is read-only because both names share one inode, and so one set
  // of permission bits.
  for (const Case& c : {Case{"PLAIN.RLE", true, false, false, true, false, false, 9},
                        Case{"LINK", true, true, false, true, false, false, 9},
                        Case{"DANGLING", true, true, true, false, false, false, 0},
                        Case{"SECOND", true, false, false, true, true, true, 1},
                        Case{"WINDOWS", true, false, false, false, false, false, 0},
                        Case{"MISSING", false, false, false, false, false, false, 0},
                        Case{"NUL", true, false, false, false, false, false, 0}}) {
    const FileFacts f = files_.Examine(c.name);
    EXPECT_EQ(f.exists, c.exists) << c.name;
    EXPECT_EQ(f.link, c.link) << c.name;
    EXPECT_EQ(f.target_missing, c.target_missing) << c.name;
    EXPECT_EQ(f.plain, c.plain) << c.name;
    EXPECT_EQ(f.other_names, c.other_names) << c.name;
    EXPECT_EQ(f.read_only, c.read_only) << c.name;
    // The size of a folder depends on the host file system. The std::string makes this a
    // comparison of text, not of pointers.
    if (c.name != std::string("WINDOWS")) {
      EXPECT_EQ(f.size, c.size) << c.name;
    }
    // Expected even for MISSING, DANGLING and NUL, where no owner is looked at, so true must also
    // be the starting value.
    EXPECT_TRUE(f.owner_kept) << c.name;
  }
  // The check value of CRC-32.
  EXPECT_EQ(files_.Crc32("PLAIN.RLE"), 0xCBF43926u);
  // Examine follows the link to describe its target, but Crc32 opens with O_NOFOLLOW and refuses
  // it.
  EXPECT_EQ(CodeOf([&] { files_.Crc32("LINK"); }), 75);
}

// The utility writes and deletes only its scratch files: never through a
// link, never a link itself, and never a read-only file, root or not.
TEST_F(HostFilesTest, WritesAndDeletesNoLinkAndNoReadOnlyFile) {
  root_.Write("outside/PRECIOUS", "keep");
  root_.Write("LOCKED", "keep");
  ASSERT_EQ(chmod(root_.Path("LOCKED").c_str(), 0444), 0);
  ASSERT_EQ(symlink("outside/PRECIOUS", root_.Path("LINK").c_str()), 0);
  // An open that followed this link with O_CREAT would make outside/GONE; the listing of that
  // folder below shows that it did not.
  ASSERT_EQ(symlink("outside/GONE", root_.Path("DANGLING").c_str()), 0);
  for (const char* name : {"LINK", "DANGLING", "LOCKED"}) {
    EXPECT_EQ(CodeOf([&] { files_.Open(name, OpenMode::kOutput, 1); }), 75) << name;
    EXPECT_EQ(CodeOf([&] { files_.Open(name, OpenMode::kAppend, 1); }), 75) << name;
    EXPECT_EQ(CodeOf([&] { files_.Delete(name); }), 75) << name;
  }
  EXPECT_EQ(root_.Read("outside/PRECIOUS"), "keep");
  EXPECT_EQ(root_.Read("LOCKED"), "keep");
  EXPECT_THAT(root_.Names("outside"), ElementsAre("PRECIOUS"));
  // Both links and the locked file are still there, so the refused deletions removed neither a
  // link nor a file.
  EXPECT_THAT(root_.Names(), ElementsAre("DANGLING", "LINK", "LOCKED", "Windows", "outside",
                                         "temp.$$$"));
}

}  // namespace
}  // namespace kavrin
