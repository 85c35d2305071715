#include "kavrin/platform/host_turns.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Whether another holder could take the folder's lock now. Our own
// descriptor, closed at once, so that it holds nothing afterwards.
bool Free(const std::string& host_folder) {
  UniqueFd fd(open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd && flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// A holder of the folder's lock that is not the code under test.
UniqueFd Hold(const std::string& host_folder) {
  UniqueFd fd(open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(flock(fd.get(), LOCK_EX | LOCK_NB), 0);
  return fd;
}

// Whether another run could take the file's turn now, and whether the
// archive tools could still lock it their way (flock), as the commands of
// the run that holds the turn must.
bool FileFree(const std::string& host_file) {
  UniqueFd fd(open(host_file.c_str(), O_RDWR | O_CLOEXEC));
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fd && fcntl(fd.get(), F_OFD_SETLK, &lock) == 0;
}
bool ToolsCanLock(const std::string& host_file) {
  UniqueFd fd(open(host_file.c_str(), O_RDONLY | O_CLOEXEC));
  return fd && flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// Drive C with a Windows folder, a logo folder and the current directory.
class HostTurnsTest : public ::testing::Test {
 protected:
  HostTurnsTest() {
    for (const char* folder : {"WINDOWS/RLE", "CUR", "OTHER"}) drive_.MakeFolder(folder);
    DriveMap drives;
    drives.Map('C', drive_.path());
    drives.set_current_dir("\\CUR\\");
    fs_ = std::make_unique<DosFileSystem>(drives);
  }
  // No waiting at all: a busy folder is 70 at once.
  HostTurns Turns() const { return HostTurns(*fs_, 0ms); }

  TempFolder drive_;
  std::unique_ptr<DosFileSystem> fs_;
};

TEST_F(HostTurnsTest, HoldsEveryFolderNamedUntilTheEnd) {
  {
    HostTurns turns = Turns();
    turns.Take({"\\WINDOWS\\", "\\WINDOWS\\RLE\\", "."}, {});
    EXPECT_FALSE(Free(drive_.Path("WINDOWS")));
    EXPECT_FALSE(Free(drive_.Path("WINDOWS/RLE")));
    EXPECT_FALSE(Free(drive_.Path("CUR")));
    EXPECT_TRUE(Free(drive_.Path("OTHER")));
  }
  EXPECT_TRUE(Free(drive_.Path("WINDOWS")));
  EXPECT_TRUE(Free(drive_.Path("CUR")));
}

TEST_F(HostTurnsTest, AFolderAnotherRunHoldsIs70AndNothingIsKept) {
  for (const char* held : {"WINDOWS", "WINDOWS/RLE", "CUR"}) {
    SCOPED_TRACE(held);
    const UniqueFd other = Hold(drive_.Path(held));
    HostTurns turns = Turns();
    EXPECT_EQ(CodeOf([&] { turns.Take({"\\WINDOWS\\", "\\WINDOWS\\RLE\\", "."}, {}); }), 70);
    for (const char* folder : {"WINDOWS", "WINDOWS/RLE", "CUR"}) {
      if (std::string(folder) != held) {
        EXPECT_TRUE(Free(drive_.Path(folder))) << folder;
      }
    }
  }
}

// Two installations may share RLE.ZIP through a link: its turn is taken on
// the file, whatever its name, once, and leaves the tools' own locks free.
TEST_F(HostTurnsTest, HoldsTheFileUnderEveryNameAndLeavesTheToolsTheirLocks) {
  drive_.Write("WINDOWS/RLE/RLE.ZIP", "archive");
  drive_.MakeFolder("OTHER/RLE");
  std::filesystem::create_symlink(drive_.Path("WINDOWS/RLE/RLE.ZIP"),
                                  drive_.Path("OTHER/RLE/RLE.ZIP"));
  std::filesystem::create_hard_link(drive_.Path("WINDOWS/RLE/RLE.ZIP"),
                                    drive_.Path("OTHER/SNAP.ZIP"));
  {
    HostTurns turns = Turns();
    EXPECT_EQ(CodeOf([&] {
                turns.Take({"."}, {"\\WINDOWS\\RLE\\RLE.ZIP", "\\OTHER\\RLE\\RLE.ZIP",
                                   "\\OTHER\\SNAP.ZIP", "\\WINDOWS\\RLE\\NONE.ZIP"});
              }),
              0);
    for (const char* name : {"WINDOWS/RLE/RLE.ZIP", "OTHER/RLE/RLE.ZIP", "OTHER/SNAP.ZIP"}) {
      EXPECT_FALSE(FileFree(drive_.Path(name))) << name;
      EXPECT_TRUE(ToolsCanLock(drive_.Path(name))) << name;
    }
  }
  EXPECT_TRUE(FileFree(drive_.Path("OTHER/SNAP.ZIP")));
}

TEST_F(HostTurnsTest, AFileAnotherRunHoldsIs70AndNothingIsKept) {
  drive_.Write("WINDOWS/RLE/RLE.ZIP", "archive");
  HostTurns holder = Turns();
  holder.Take({}, {"\\WINDOWS\\RLE\\RLE.ZIP"});
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"."}, {"\\WINDOWS\\RLE\\RLE.ZIP"}); }), 70);
  EXPECT_TRUE(Free(drive_.Path("CUR")));
}

// A folder or a FIFO under the name is no archive to take turns on.
TEST_F(HostTurnsTest, SomethingThatIsNoPlainFileIsLeftOut) {
  drive_.MakeFolder("WINDOWS/RLE/RLE.ZIP");
  ASSERT_EQ(mkfifo(drive_.Path("WINDOWS/RLE/PIPE.ZIP").c_str(), 0600), 0);
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] {
              turns.Take({}, {"\\WINDOWS\\RLE\\RLE.ZIP", "\\WINDOWS\\RLE\\PIPE.ZIP"});
            }),
            0);
}

TEST_F(HostTurnsTest, RunsOnOtherFoldersDoNotWait) {
  const UniqueFd other = Hold(drive_.Path("OTHER"));
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"\\WINDOWS\\", "\\WINDOWS\\RLE\\", "."}, {}); }), 0);
}

TEST_F(HostTurnsTest, OneFolderUnderSeveralNamesIsTakenOnce) {
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"\\CUR\\", "c:\\cur", ".", "\\WINDOWS\\.."}, {}); }), 0);
  EXPECT_FALSE(Free(drive_.Path("CUR")));
}

TEST_F(HostTurnsTest, MissingFoldersAreLeftOut) {
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"\\NOWHERE\\", "\\WINDOWS\\NONE\\", "."}, {}); }), 0);
  EXPECT_FALSE(Free(drive_.Path("CUR")));
}

TEST_F(HostTurnsTest, TheWaitEndsWhenTheOtherRunEnds) {
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const pid_t other = fork();
  if (other == 0) {
    const UniqueFd held = Hold(drive_.Path("CUR"));
    if (write(ready[1], "x", 1) != 1) _exit(1);
    usleep(100'000);
    _exit(0);
  }
  close(ready[1]);
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  close(ready[0]);
  HostTurns turns(*fs_, 30'000ms);  // far more than the other run takes
  EXPECT_EQ(CodeOf([&] { turns.Take({"."}, {}); }), 0);
  int status;
  waitpid(other, &status, 0);
}

// A run killed with SIGKILL gives its turn up; a command it started keeps
// the turn while it lives on.
TEST_F(HostTurnsTest, AKilledRunGivesUpItsTurnOnceItsCommandsEnd) {
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const pid_t run = fork();
  if (run == 0) {
    HostTurns turns = Turns();
    turns.Take({"\\WINDOWS\\", "."}, {});
    const pid_t command = fork();
    if (command == 0) {
      execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (write(ready[1], &command, sizeof command) != sizeof command) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  pid_t command = 0;
  ASSERT_EQ(read(ready[0], &command, sizeof command), static_cast<ssize_t>(sizeof command));
  close(ready[0]);
  kill(run, SIGKILL);
  int status;
  waitpid(run, &status, 0);
  EXPECT_FALSE(Free(drive_.Path("WINDOWS"))) << "the command still running lost the turn";
  kill(command, SIGKILL);
  // The command is not our child; its end shows as the lock coming free.
  for (int i = 0; i < 3000 && !Free(drive_.Path("WINDOWS")); ++i) usleep(1000);
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"\\WINDOWS\\", "."}, {}); }), 0);
}

// Files enough that a folder's temporary names are looked up one by one
// rather than the folder read.
void AddFillers(const TempFolder& drive, const std::string& folder) {
  for (int i = 0; i < 1500; ++i) drive.Write(folder + "/F" + std::to_string(i) + ".DAT", "");
}

std::vector<std::string> NamesBesideFillers(const TempFolder& drive, const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : drive.Names(folder))
    if (!(name[0] == 'F' && name.ends_with(".DAT"))) names.push_back(name);
  return names;
}

// CUR is big and WINDOWS small: the names are looked up in one and read in
// the other, to the same effect.
TEST_F(HostTurnsTest, ClearsOnlyRegularTemporaryFilesInTheFoldersItHolds) {
  AddFillers(drive_, "CUR");
  drive_.Write("outside", "the user's");
  for (const char* name : {"CUR/~KV00000.TMP", "CUR/~KV0000F.TMP", "WINDOWS/~KV00001.TMP",
                           "CUR/~KV1A2B3.TMP", "WINDOWS/~KV1A2B3.TMP", "WINDOWS/~kv00002.tmp",
                           "CUR/~KV12345.RLE", "CUR/KV12345.TMP", "CUR/~KV123456.TMP",
                           "WINDOWS/SYSTEM/~KV00002.TMP", "OTHER/~KV00003.TMP"})
    drive_.Write(name, "left behind");
  drive_.MakeFolder("CUR/~KV00004.TMP");
  std::filesystem::create_symlink(drive_.Path("outside"), drive_.Path("CUR/~KV00005.TMP"));
  std::filesystem::create_symlink(drive_.Path("gone"), drive_.Path("CUR/~KV00006.TMP"));

  HostTurns turns = Turns();
  turns.Take({"\\WINDOWS\\", "."}, {});
  // A writer names its file ~KV1A2B3.TMP only when the first sixteen names
  // are all taken, and spells them in upper case; with them free, those
  // are not a writer's.
  EXPECT_THAT(NamesBesideFillers(drive_, "CUR"),
              ElementsAre("KV12345.TMP", "~KV00004.TMP", "~KV00005.TMP", "~KV00006.TMP",
                          "~KV12345.RLE", "~KV123456.TMP", "~KV1A2B3.TMP"));
  EXPECT_THAT(drive_.Names("WINDOWS"), ElementsAre("RLE", "SYSTEM", "~KV1A2B3.TMP", "~kv00002.tmp"));
  EXPECT_THAT(drive_.Names("WINDOWS/SYSTEM"), ElementsAre("~KV00002.TMP"));
  EXPECT_THAT(drive_.Names("OTHER"), ElementsAre("~KV00003.TMP"));
  EXPECT_EQ(drive_.Read("outside"), "the user's");
}

// What writers leave once the first names are all taken, in any letter
// case as a FAT folder may show it, goes too.
TEST_F(HostTurnsTest, WithTheFirstNamesAllTakenEveryTemporaryNameGoes) {
  AddFillers(drive_, "CUR");
  for (const char* folder : {"CUR", "WINDOWS"}) {
    for (int n = 0; n < 16; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "%s/~KV%05X.TMP", folder, n);
      if (n == 9) {
        drive_.MakeFolder(name);
      } else {
        drive_.Write(name, "left behind");
      }
    }
    drive_.Write(std::string(folder) + "/~KV1A2B3.TMP", "left behind");
    drive_.Write(std::string(folder) + "/~kv1a2b4.tmp", "left behind");
    drive_.Write(std::string(folder) + "/KEEP.TXT", "the user's");
  }
  HostTurns turns = Turns();
  turns.Take({"\\WINDOWS\\", "."}, {});
  EXPECT_THAT(NamesBesideFillers(drive_, "CUR"), ElementsAre("KEEP.TXT", "~KV00009.TMP"));
  EXPECT_THAT(drive_.Names("WINDOWS"), ElementsAre("KEEP.TXT", "RLE", "~KV00009.TMP"));
}

TEST_F(HostTurnsTest, AFolderItDidNotGetIsNotCleared) {
  drive_.Write("WINDOWS/~KV00001.TMP", "another run's, being written");
  const UniqueFd other = Hold(drive_.Path("WINDOWS"));
  HostTurns turns = Turns();
  EXPECT_EQ(CodeOf([&] { turns.Take({"\\WINDOWS\\", "."}, {}); }), 70);
  EXPECT_EQ(drive_.Read("WINDOWS/~KV00001.TMP"), "another run's, being written");
}

}  // namespace
}  // namespace kavrin
