#include "dos/atomic_file.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/in_child.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

void Replace(const std::string& host_path, const std::string& bytes) {
  AtomicFile file(host_path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

mode_t ModeOf(const std::string& host_path) {
  struct stat st{};
  stat(host_path.c_str(), &st);
  return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndKeepsItsMode) {
  folder_.Write("WIN.COM", "old contents");
  ASSERT_EQ(chmod(folder_.Path("WIN.COM").c_str(), 0751), 0);
  Replace(folder_.Path("WIN.COM"), "new");
  EXPECT_EQ(folder_.Read("WIN.COM"), "new");
  EXPECT_EQ(ModeOf(folder_.Path("WIN.COM")), 0751u);
  EXPECT_THAT(folder_.Names(), ElementsAre("WIN.COM"));
}

TEST_F(AtomicFileTest, CreatesAMissingFileWithTheUmaskMode) {
  const mode_t mask = umask(022);
  Replace(folder_.Path("NEW.TXT"), "x");
  umask(mask);
  EXPECT_EQ(folder_.Read("NEW.TXT"), "x");
  EXPECT_EQ(ModeOf(folder_.Path("NEW.TXT")), 0644u);
}

// A link is followed to a target that exists; through a dangling one the
// write would make a file wherever it points.
TEST_F(AtomicFileTest, UpdatesTheTargetOfASymlinkThatExists) {
  folder_.Write("real/win.com", "old");
  folder_.MakeFolder("links");
  ASSERT_EQ(symlink("../real/win.com", folder_.Path("links/WIN.COM").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", folder_.Path("links/DANGLING").c_str()), 0);
  ASSERT_EQ(symlink("DANGLING", folder_.Path("links/CHAIN").c_str()), 0);
  Replace(folder_.Path("links/WIN.COM"), "new");
  EXPECT_EQ(CodeOf([&] { Replace(folder_.Path("links/DANGLING"), "made"); }), 75);
  EXPECT_EQ(CodeOf([&] { Replace(folder_.Path("links/CHAIN"), "made"); }), 75);
  EXPECT_EQ(folder_.Read("real/win.com"), "new");
  EXPECT_THAT(folder_.Names("links"), ElementsAre("CHAIN", "DANGLING", "WIN.COM"));
  struct stat st{};
  ASSERT_EQ(lstat(folder_.Path("links/WIN.COM").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AtomicFileTest, WithoutCommitNothingChanges) {
  folder_.Write("win.com", "old");
  {
    AtomicFile file(folder_.Path("win.com"));
    file.Write("new", 3);
    // The temporary file is an 8.3 upper-case name beside the target.
    const auto names = folder_.Names();
    ASSERT_THAT(names, SizeIs(2));
    EXPECT_EQ(names[0], "win.com");
    EXPECT_THAT(names[1], MatchesRegex("[A-Z0-9~]{1,8}\\.[A-Z0-9]{1,3}"));
  }
  EXPECT_EQ(folder_.Read("win.com"), "old");
  EXPECT_THAT(folder_.Names(), ElementsAre("win.com"));
}

// The temporary file takes the first free of the names a clean-up looks
// for; an entry that is one of them in another letter case, in a folder
// small or big, keeps it from that name.
TEST_F(AtomicFileTest, TemporaryNameIsTheFirstFreeOfTheCleanUpsNames) {
  for (const int fillers : {0, 1500}) {
    TempFolder folder;
    for (int i = 0; i < fillers; ++i) folder.Write("F" + std::to_string(i) + ".DAT", "");
    folder.Write("~kv00000.tmp", "the user's");
    folder.Write("~KV00001.TMP", "another writer's");
    {
      AtomicFile file(folder.Path("WIN.COM"));
      std::vector<std::string> temporaries;
      for (const std::string& name : folder.Names())
        if (name[0] == '~') temporaries.push_back(name);
      EXPECT_THAT(temporaries, ElementsAre("~KV00001.TMP", "~KV00002.TMP", "~kv00000.tmp"))
          << fillers;
    }
    EXPECT_EQ(folder.Read("~kv00000.tmp"), "the user's");
  }
}

TEST_F(AtomicFileTest, MissingFolderIs76AndWriteAfterCommitIs5) {
  EXPECT_EQ(CodeOf([&] { AtomicFile file(folder_.Path("nowhere/WIN.COM")); }), 76);
  AtomicFile file(folder_.Path("A.TXT"));
  file.Commit();
  EXPECT_EQ(CodeOf([&] { file.Write("x", 1); }), 5);
  EXPECT_EQ(CodeOf([&] { file.Commit(); }), 5);
}

// No write bit: read-only whoever writes, root included; nothing is left.
TEST_F(AtomicFileTest, ReadOnlyTargetIs75) {
  folder_.Write("WIN.COM", "old");
  ASSERT_EQ(symlink("WIN.COM", folder_.Path("LINK").c_str()), 0);
  ASSERT_EQ(chmod(folder_.Path("WIN.COM").c_str(), 0444), 0);
  EXPECT_EQ(CodeOf([&] { Replace(folder_.Path("WIN.COM"), "new"); }), 75);
  EXPECT_EQ(CodeOf([&] { Replace(folder_.Path("LINK"), "new"); }), 75);
  EXPECT_EQ(folder_.Read("WIN.COM"), "old");
  EXPECT_THAT(folder_.Names(), ElementsAre("LINK", "WIN.COM"));
}

// Given what the caller's own lstat saw, the replacement is the one a fresh
// look gives: the mode kept, a read-only file refused, a missing one made.
TEST_F(AtomicFileTest, TakesTheCallersLookForItsOwn) {
  folder_.Write("KEPT", "old");
  ASSERT_EQ(chmod(folder_.Path("KEPT").c_str(), 0751), 0);
  folder_.Write("LOCKED", "old");
  ASSERT_EQ(chmod(folder_.Path("LOCKED").c_str(), 0444), 0);
  const auto replace = [&](const char* name) {
    std::optional<struct stat> seen;
    if (struct stat st; lstat(folder_.Path(name).c_str(), &st) == 0) seen = st;
    AtomicFile file(folder_.Path(name), AtomicFile::Durability::kUnsynced, nullptr, &seen);
    file.Write("new", 3);
    file.Commit();
  };
  const mode_t mask = umask(022);
  replace("KEPT");
  replace("NEW");
  umask(mask);
  EXPECT_EQ(CodeOf([&] { replace("LOCKED"); }), 75);
  EXPECT_EQ(folder_.Read("KEPT"), "new");
  EXPECT_EQ(ModeOf(folder_.Path("KEPT")), 0751u);
  EXPECT_EQ(ModeOf(folder_.Path("NEW")), 0644u);
  EXPECT_EQ(folder_.Read("LOCKED"), "old");
  EXPECT_THAT(folder_.Names(), ElementsAre("KEPT", "LOCKED", "NEW"));
}

// The other name keeps the old bytes: a snapshot made with hard links
// stays what it was.
TEST_F(AtomicFileTest, HardLinkedFileIsReplacedUnderThisNameOnly) {
  folder_.Write("WIN.COM", "old");
  ASSERT_EQ(link(folder_.Path("WIN.COM").c_str(), folder_.Path("SNAPSHOT").c_str()), 0);
  Replace(folder_.Path("WIN.COM"), "new");
  EXPECT_EQ(folder_.Read("WIN.COM"), "new");
  EXPECT_EQ(folder_.Read("SNAPSHOT"), "old");
}

constexpr uid_t kNobody = 65534;
constexpr int kCannotDropRoot = 249;

TEST_F(AtomicFileTest, KeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  folder_.Write("WIN.COM", "old");
  ASSERT_EQ(chown(folder_.Path("WIN.COM").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(folder_.Path("WIN.COM").c_str(), 0640), 0);
  Replace(folder_.Path("WIN.COM"), "new");
  struct stat st{};
  ASSERT_EQ(stat(folder_.Path("WIN.COM").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another user's file that anyone may write: a replacement could not be
// given its owner, so it is not replaced at all.
TEST_F(AtomicFileTest, OwnerThisUserCannotGiveIs70) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set the scene";
  folder_.Write("WIN.COM", "old");
  ASSERT_EQ(chmod(folder_.Path("WIN.COM").c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
  const int code = InChild([&] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return kCannotDropRoot;
    return CodeOf([&] { Replace(folder_.Path("WIN.COM"), "new"); });
  });
  if (code == kCannotDropRoot) GTEST_SKIP() << "root cannot become nobody here";
  EXPECT_EQ(code, 70);
  EXPECT_EQ(folder_.Read("WIN.COM"), "old");
  EXPECT_THAT(folder_.Names(), ElementsAre("WIN.COM"));
}

// In a child: fills the folder past what it can take, then checks that the
// old file stands alone. Returns the DOS code, or 1 when the folder changed.
int OverfillInChild(const TempFolder& folder) {
  const std::string big(256 * 1024, 'x');
  const int code = CodeOf([&] { Replace(folder.Path("WIN.COM"), big); });
  if (folder.Read("WIN.COM") != "old" || folder.Names().size() != 1) return 1;
  return code;
}

constexpr int kNoPrivateMount = 250;

TEST_F(AtomicFileTest, FullDiskIs61AndLeavesTheOldFile) {
  const int code = InChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
      return kNoPrivateMount;
    folder_.Write("WIN.COM", "old");
    return OverfillInChild(folder_);
  });
  if (code == kNoPrivateMount) GTEST_SKIP() << "no private tmpfs mount here";
  EXPECT_EQ(code, 61);
}

// A file-size limit is no full disk: 57, any other device error.
TEST_F(AtomicFileTest, FileSizeLimitIs57AndLeavesTheOldFile) {
  folder_.Write("WIN.COM", "old");
  const int code = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return OverfillInChild(folder_);
  });
  EXPECT_EQ(code, 57);
}

// A signal that ends the process arrives while the file is being replaced:
// the process still ends by it, but only once the temporary file is gone
// (or committed), so the folder holds the old file or the new one, whole.
struct SignalCase {
  int signal;
  bool committed;
  const char* expected;
};

class AtomicFileSignalTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  TempFolder folder_;
};

TEST_P(AtomicFileSignalTest, LeavesNoTemporaryAndStillEndsTheProcess) {
  const SignalCase& c = GetParam();
  folder_.Write("WIN.COM", "old");
  const pid_t child = fork();
  if (child == 0) {
    signal(c.signal, SIG_DFL);
    {
      AtomicFile file(folder_.Path("WIN.COM"));
      file.Write("new", 3);
      raise(c.signal);
      if (c.committed) file.Commit();
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_THAT(folder_.Names(), ElementsAre("WIN.COM"));
  EXPECT_EQ(folder_.Read("WIN.COM"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, AtomicFileSignalTest,
                         ::testing::Values(SignalCase{SIGINT, false, "old"},
                                           SignalCase{SIGTERM, false, "old"},
                                           SignalCase{SIGHUP, false, "old"},
                                           SignalCase{SIGTERM, true, "new"}));

}  // namespace
}  // namespace kavrin
