#include "kvcmd/copy_command.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "testing/command_test_drive.h"

namespace kavrin {
namespace {

const char kCopied[] = "        1 file(s) copied\r\n";
const char kNoneCopied[] = "        0 file(s) copied\r\n";

// A picture-like file: an embedded Ctrl-Z, CR LF and NUL must all survive.
const std::string kBinary = std::string("MZ\x1A\r\n\0\x1A", 7) + "tail";

TEST(CopyTest, SingleFileByteForByte) {
  CommandTestDrive c;
  c.drive().Write("WINDOWS/win.com", kBinary);
  c.Run(RunCopy, " \\WINDOWS\\win.com \\WINDOWS\\wincom.sav");
  EXPECT_EQ(c.out(), kCopied);
  EXPECT_EQ(c.err(), "");
  EXPECT_EQ(c.drive().Read("WINDOWS/WINCOM.SAV"), kBinary);
  EXPECT_EQ(c.drive().Files(),
            (std::vector<std::string>{"WINDOWS/WINCOM.SAV", "WINDOWS/win.com"}));
}

struct ModeCase {
  const char* tail;
  std::string result;
};

class CopyModeTest : public ::testing::TestWithParam<ModeCase> {};

// A holds "a^Zx", B "b CR LF ^Z y"; C holds old bytes that get replaced.
TEST_P(CopyModeTest, TextSourcesEndAtCtrlZAndTextDestinationsGetOne) {
  CommandTestDrive c;
  c.drive().Write("A", "a\x1Ax");
  c.drive().Write("B", "b\r\n\x1Ay");
  c.drive().Write("C", "old bytes");
  c.Run(RunCopy, GetParam().tail);
  EXPECT_EQ(c.err(), "");
  EXPECT_EQ(c.out(), kCopied);
  EXPECT_EQ(c.drive().Read("C"), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CopyModeTest,
    ::testing::Values(ModeCase{" A+B C", "a" "b\r\n" "\x1A"},
                    ModeCase{" /B A+B C", "a\x1Ax" "b\r\n\x1Ay"},
                    ModeCase{"/b a + b c", "a\x1Ax" "b\r\n\x1Ay"},
                    ModeCase{" A+B/B C", "a" "b\r\n\x1Ay"},
                    ModeCase{" /A A C", "a\x1A"},
                    ModeCase{" A C", "a\x1Ax"},
                    ModeCase{" NUL C", ""}));

// The fault DOS had: a missing source was skipped, so WIN.COM lost its
// picture. Here nothing is written and the old bytes stay.
TEST(CopyTest, MissingMiddleSourceKeepsTheOldDestination) {
  CommandTestDrive c;
  c.drive().Write("WINDOWS/SYSTEM/WIN.CNF", "loader");
  c.drive().Write("WINDOWS/SYSTEM/VGALOGO.LGO", "logo");
  c.drive().Write("WINDOWS/WIN.COM", kBinary);
  const auto before = c.drive().Files();
  c.Run(RunCopy, " /B \\WINDOWS\\SYSTEM\\win.cnf+B.RLE+\\WINDOWS\\SYSTEM\\vgalogo.lgo "
                 "\\WINDOWS\\WIN.COM");
  EXPECT_EQ(c.err(), "File not found - B.RLE ($C/B.RLE)\r\n");
  EXPECT_EQ(c.out(), kNoneCopied);
  EXPECT_EQ(c.drive().Read("WINDOWS/WIN.COM"), kBinary);
  EXPECT_EQ(c.drive().Files(), before);
}

TEST(CopyTest, RefusalsCopyNothing) {
  struct Case {
    const char* tail;
    const char* err;
  };
  CommandTestDrive c;
  c.drive().Write("A", "a");
  c.drive().Write("SUB/B", "b");
  for (const Case& e : {Case{" A NOSUCH\\B", "Path not found - NOSUCH\\B ($C/NOSUCH/B)\r\n"},
                        Case{" A a", "File cannot be copied onto itself\r\n"},
                        Case{" A", "File cannot be copied onto itself\r\n"},
                        Case{" A C:\\", "File cannot be copied onto itself\r\n"},
                        Case{" SUB\\B SUB", "File cannot be copied onto itself\r\n"},
                        Case{" SUB X", "Read SUB ($C/SUB): Path/File access error\r\n"},
                        Case{" A+NOSUCH\\B X", "Path not found - NOSUCH\\B ($C/NOSUCH/B)\r\n"},
                        Case{" *.* X", "Read *.*: Bad file name\r\n"}}) {
    c.Run(RunCopy, e.tail);
    EXPECT_EQ(c.err(), e.err) << e.tail;
    EXPECT_EQ(c.out(), kNoneCopied) << e.tail;
  }
  EXPECT_EQ(c.drive().Files(), (std::vector<std::string>{"A", "SUB/B"}));
  EXPECT_EQ(c.drive().Read("A"), "a");
}

TEST(CopyTest, ArgumentErrorsGiveNoSummary) {
  CommandTestDrive c;
  c.Run(RunCopy, "");
  EXPECT_EQ(c.err(), "Required parameter missing\r\n");
  EXPECT_EQ(c.out(), "");
}

// With the destination replaced whole, a destination that is also a source
// is read before it is replaced (DOS lost its content).
TEST(CopyTest, DestinationAmongTheSources) {
  CommandTestDrive c;
  c.drive().Write("A", "a\x1A");
  c.drive().Write("B", "b\x1A");
  c.Run(RunCopy, " /B A+B");  // no destination: appended to the first
  EXPECT_EQ(c.drive().Read("A"), "a\x1A" "b\x1A");
  c.Run(RunCopy, " /B A+B B");
  EXPECT_EQ(c.drive().Read("B"), "a\x1A" "b\x1A" "b\x1A");
  EXPECT_EQ(c.out(), kCopied);
  EXPECT_EQ(c.drive().Files(), (std::vector<std::string>{"A", "B"}));
}

TEST(CopyTest, IntoAFolderUnderTheSourceName) {
  CommandTestDrive c;
  c.drive().Write("SUB/B.RLE", kBinary);
  c.drive().Write("DEST/keep", "");
  c.Run(RunCopy, " SUB\\B.RLE DEST");
  EXPECT_EQ(c.drive().Read("DEST/B.RLE"), kBinary);
  c.Run(RunCopy, " SUB\\B.RLE");  // into the current folder
  EXPECT_EQ(c.drive().Read("B.RLE"), kBinary);
  EXPECT_EQ(c.out(), kCopied);
}

// No write bit is read-only for root too; a dangling link would make its
// target wherever it points. Either way nothing changes.
TEST(CopyTest, RefusesAReadOnlyDestinationAndADanglingLink) {
  CommandTestDrive c;
  testing::TempDrive outside;
  c.drive().Write("B.RLE", kBinary);
  c.drive().Write("WIN.COM", "OLD");
  ASSERT_EQ(::chmod(c.drive().Path("WIN.COM").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(outside.Path("MADE").c_str(), c.drive().Path("LINK.COM").c_str()), 0);
  for (const char* destination : {"WIN.COM", "LINK.COM"}) {
    SCOPED_TRACE(destination);
    c.Run(RunCopy, std::string(" /B B.RLE ") + destination);
    EXPECT_EQ(c.err(), std::string("Create ") + destination + " ($C/" + destination +
                           "): Path/File access error\r\n");
    EXPECT_EQ(c.out(), kNoneCopied);
  }
  EXPECT_EQ(c.drive().Read("WIN.COM"), "OLD");
  EXPECT_EQ(outside.Files(), std::vector<std::string>{});
  EXPECT_EQ(c.drive().Files(), (std::vector<std::string>{"B.RLE", "LINK.COM", "WIN.COM"}));
}

// A small tmpfs mounted for the test; needs root.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      why_not_ = "needs root to mount a small tmpfs";
    } else if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (why_not_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string folder_;
  std::string why_not_;
};

TEST(CopyTest, FullDiskKeepsTheOldDestinationAndLeavesNoTemporary) {
  CommandTestDrive c;
  c.drive().Write("BIG.RLE", std::string(200000, 'p'));
  c.drive().Write("D/.keep", "");
  SmallDisk disk(c.drive().Path("D"));
  if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
  c.drive().Write("D/WIN.COM", kBinary);
  c.Run(RunCopy, " /B D\\WIN.COM+BIG.RLE D\\WIN.COM");
  EXPECT_EQ(c.err(), "Write D\\WIN.COM ($C/D/WIN.COM): Disk full\r\n");
  EXPECT_EQ(c.out(), kNoneCopied);
  EXPECT_EQ(c.drive().Read("D/WIN.COM"), kBinary);
  EXPECT_EQ(c.drive().Files(), (std::vector<std::string>{"BIG.RLE", "D/WIN.COM"}));
}

}  // namespace
}  // namespace kavrin
