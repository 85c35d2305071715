// Runs started at the same time: on one installation, or from one current
// directory, they take turns; on different installations they do not wait
// for each other.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/fd.h"
#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

using namespace std::chrono_literals;

InstallationLayout ThreeLogos() {
  InstallationLayout layout;
  layout.loader = RandomBytes(60000, 11);
  layout.pictures = {{"A.RLE", LogoBytes(30000, 12)},
                     {"B.RLE", LogoBytes(30000, 13)},
                     {"C.RLE", LogoBytes(30000, 14)}};
  layout.comment = "A.RLE";
  layout.win_com = ImageOf(layout, "A.RLE");
  return layout;
}

bool HavePeers() { return HaveProgram("zip") && HaveProgram("unzip"); }

// Two runs, let go at the same moment.
std::pair<RunResult, RunResult> Together(const TempDrive& drive,
                                         const std::vector<std::string>& first,
                                         const std::vector<std::string>& second) {
  std::latch start(2);
  RunResult a, b;
  std::thread other([&] {
    start.arrive_and_wait();
    b = RunKavrin(drive, second);
  });
  start.arrive_and_wait();
  a = RunKavrin(drive, first);
  other.join();
  return {a, b};
}

// What a run that reported no failure printed, besides the banner.
void ExpectNoFailure(const RunResult& run) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find("Error ="), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.out.find("No RLE's found"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

class PairsOfRuns : public ::testing::TestWithParam<int> {};

// 50 pairs in all, in shards side by side.
TEST_P(PairsOfRuns, OnOneInstallationEachPairAdvancesTheRotationTwice) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  constexpr int kPairsPerShard = 10;
  TempDrive drive;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  std::string comment = layout.comment;
  for (int pair = 0; pair < kPairsPerShard && !HasFailure(); ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const auto [a, b] = Together(drive, {}, {});
    ExpectNoFailure(a);
    ExpectNoFailure(b);
    comment = PictureAfter(layout, PictureAfter(layout, comment));
    EXPECT_EQ(ArchiveComment(zip), comment);
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == ImageOf(layout, comment))
        << "WIN.COM does not hold the picture the comment names";
    EXPECT_TRUE(drive.Read("WINDOWS/WINCOM.SAV") == layout.win_com);
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, PairsOfRuns, ::testing::Range(0, 5));

// Two installations on one drive, both run from its root: TEMP.$$$ and
// the picture would be shared, so they take turns too.
TEST(ConcurrentRuns, FromOneCurrentDirectoryTwoInstallationsTakeTurns) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive, second;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  MakeInstallation(second, layout);
  ASSERT_EQ(Shell("mv WINDOWS " + drive.Path("WIN2"), second.root()).exit_code, 0);
  const std::vector<std::string> other = {"/W=\\WIN2", "/Z=\\WIN2\\RLE"};
  std::string comment = layout.comment;
  for (int pair = 0; pair < 10 && !HasFailure(); ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const auto [a, b] = Together(drive, {}, other);
    ExpectNoFailure(a);
    ExpectNoFailure(b);
    comment = PictureAfter(layout, comment);
    for (const char* windows : {"WINDOWS", "WIN2"}) {
      const std::string w = windows;
      EXPECT_EQ(ArchiveComment(drive.Path(w + "/RLE/RLE.ZIP")), comment) << w;
      EXPECT_TRUE(drive.Read(w + "/WIN.COM") == ImageOf(layout, comment)) << w;
    }
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
  }
}

// Two installations, each on a drive of its own and run from its root,
// share one RLE.ZIP through a symbolic or a hard link: no folder is shared,
// but the archive is, so a pair started together must take turns on it.
struct SharedArchiveCase {
  const char* how;
  bool symbolic;
  int shard;
};

class SharedArchive : public ::testing::TestWithParam<SharedArchiveCase> {};

TEST_P(SharedArchive, EachPairMovesTheCommentTwiceAndInstallsTwoPictures) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  const SharedArchiveCase& c = GetParam();
  constexpr int kPairsPerShard = 10;
  TempDrive first, second;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(first, layout);
  MakeInstallation(second, layout);
  const std::string zip = first.Path("WINDOWS/RLE/RLE.ZIP");
  const std::string other = second.Path("WINDOWS/RLE/RLE.ZIP");
  ASSERT_EQ(unlink(other.c_str()), 0);
  ASSERT_EQ(c.symbolic ? symlink(zip.c_str(), other.c_str()) : link(zip.c_str(), other.c_str()),
            0);
  std::string comment = layout.comment;
  for (int pair = 0; pair < kPairsPerShard && !HasFailure(); ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    std::latch start(2);
    RunResult a, b;
    std::thread run_second([&] {
      start.arrive_and_wait();
      b = RunKavrin(second);
    });
    start.arrive_and_wait();
    a = RunKavrin(first);
    run_second.join();
    ExpectNoFailure(a);
    ExpectNoFailure(b);
    const std::string next = PictureAfter(layout, comment);
    comment = PictureAfter(layout, next);
    EXPECT_EQ(ArchiveComment(zip), comment);
    const std::set<std::string> installed = {first.Read("WINDOWS/WIN.COM"),
                                             second.Read("WINDOWS/WIN.COM")};
    EXPECT_TRUE(installed == (std::set<std::string>{ImageOf(layout, next),
                                                    ImageOf(layout, comment)}))
        << "the two runs did not install the two pictures after the comment";
  }
}

std::vector<SharedArchiveCase> SharedArchiveCases() {
  std::vector<SharedArchiveCase> cases;
  for (int shard = 0; shard < 3; ++shard) {
    cases.push_back({"symbolic", true, shard});
    cases.push_back({"hard", false, shard});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Links, SharedArchive, ::testing::ValuesIn(SharedArchiveCases()),
                         [](const auto& info) {
                           return std::string(info.param.how) + "_" +
                                  std::to_string(info.param.shard);
                         });

// Holds a folder as a run of another program would, for as long as it lives.
class FolderHold {
 public:
  explicit FolderHold(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_.get(), LOCK_EX | LOCK_NB), 0) << folder;
  }

 private:
  UniqueFd fd_;
};

// A run that had to wait would report 70 after the wait bound.
TEST(ConcurrentRuns, RunsOnDifferentInstallationsDoNotWait) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive busy, free;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(busy, layout);
  MakeInstallation(free, layout);
  const FolderHold root(busy.root()), windows(busy.Path("WINDOWS")),
      logos(busy.Path("WINDOWS/RLE"));
  ExpectNoFailure(RunKavrin(free));
  EXPECT_EQ(ArchiveComment(free.Path("WINDOWS/RLE/RLE.ZIP")), "B.RLE");
}

// While another run holds the logo folder nothing changes; once it lets
// go, the waiting run goes through.
TEST(ConcurrentRuns, ARunWaitsForTheOneBeforeIt) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  TempDrive drive;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(drive, layout);
  const std::string zip_before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  auto hold = std::make_unique<FolderHold>(drive.Path("WINDOWS/RLE"));
  RunResult waited;
  std::thread run([&] { waited = RunKavrin(drive, {"{*}"}); });
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == zip_before) << "it did not wait";
  EXPECT_FALSE(drive.Exists("WINDOWS/WINCOM.SAV")) << "it did not wait";
  hold.reset();
  run.join();
  ExpectNoFailure(waited);
  EXPECT_EQ(ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP")), "B.RLE");
  EXPECT_TRUE(drive.Read("WINDOWS/WINCOM.SAV") == layout.win_com);
}

}  // namespace
}  // namespace kavrin::testing
