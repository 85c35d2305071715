// Crashes and full disks during a run: whatever happens, every file the user
// cares about is either the old one or the whole new one.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"
#include "testing/small_disk.h"

namespace kavrin::testing {
namespace {

InstallationLayout ThreePictures(size_t loader_size, size_t picture_size) {
  InstallationLayout layout;
  layout.loader = RandomBytes(loader_size, 1);
  layout.pictures = {{"A.RLE", LogoBytes(picture_size, 2)},
                   {"B.RLE", LogoBytes(picture_size, 3)},
                   {"C.RLE", LogoBytes(picture_size, 4)}};
  layout.win_com = layout.loader + layout.logo_code + RandomBytes(picture_size, 5);
  layout.comment = "A.RLE";
  return layout;
}

bool HavePeers() { return HaveProgram("zip") && HaveProgram("unzip"); }

// What a run may leave behind, wherever it was stopped. The backup is the
// WIN.COM the user had, never an image a run built.
void ExpectWholeFiles(const TempDrive& drive, const InstallationLayout& layout) {
  std::set<std::string> whole_win_com = {layout.win_com};
  for (const auto& [name, bytes] : layout.pictures) whole_win_com.insert(ImageOf(layout, name));
  EXPECT_TRUE(whole_win_com.count(drive.Read("WINDOWS/WIN.COM")))
      << "WIN.COM is neither the old one nor a whole new one";
  if (drive.Exists("WINDOWS/WINCOM.SAV")) {
    EXPECT_TRUE(drive.Read("WINDOWS/WINCOM.SAV") == layout.win_com)
        << "WINCOM.SAV is not the original WIN.COM";
  }
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_TRUE(ArchiveTestsClean(zip));
  for (const auto& [name, bytes] : layout.pictures)
    EXPECT_TRUE(MemberBytes(zip, name) == bytes) << name << " changed in RLE.ZIP";
}

struct KillCase {
  const char* signal_name;
  int signal;
  bool whole_group;  // else the program alone, as `kill` sends it
  int shard;
};

std::vector<KillCase> KillCases() {
  // 200 runs for each signal, in shards that run side by side.
  constexpr int kShards = 10;
  std::vector<KillCase> cases;
  for (int shard = 0; shard < kShards; ++shard) {
    cases.push_back({"SIGKILL", SIGKILL, true, shard});
    cases.push_back({"SIGTERM", SIGTERM, false, shard});
    cases.push_back({"SIGINT", SIGINT, true, shard});
  }
  return cases;
}
constexpr int kRunsPerShard = 20;

class KilledRuns : public ::testing::TestWithParam<KillCase> {};

// Each run starts from an installation of its own: the comment at any
// picture, WIN.COM holding it (with the backup) or the user's original
// (with or without). The kill falls anywhere in the run. Then one whole run
// must clean up after it and leave the rotation where the comment says.
TEST_P(KilledRuns, LeaveEveryFileOldOrWholeAndTheNextRunCleansUp) {
  const KillCase& c = GetParam();
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  const InstallationLayout base = ThreePictures(200000, 40000);
  double run_seconds;
  {
    // One whole run, the longest kind (with the backup), tells how long a
    // run takes here, so that the kills fall inside runs.
    TempDrive drive;
    MakeInstallation(drive, base);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunKavrin(drive).exit_code, 0);
    run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::mt19937 rng(20261221 + 1000 * c.signal + c.shard);
  std::uniform_real_distribution<double> moment(0.0, run_seconds * 1.2);
  const std::vector<std::string> names = {"A.RLE", "B.RLE", "C.RLE"};
  for (int run = 0; run < kRunsPerShard && !HasFailure(); ++run) {
    SCOPED_TRACE(std::string(c.signal_name) + " run " + std::to_string(run));
    InstallationLayout layout = base;
    layout.comment = names[rng() % names.size()];
    // A WIN.COM that a run built comes with the backup of the user's one.
    const bool original = rng() % 2 == 0;
    const bool backup = !original || rng() % 2 == 0;
    TempDrive drive;
    MakeInstallation(drive, layout);
    if (!original) drive.Write("WINDOWS/WIN.COM", ImageOf(layout, layout.comment));
    if (backup) drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
    const std::string win_com_before = drive.Read("WINDOWS/WIN.COM");
    const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");

    RunOptions kill;
    kill.kill_after_seconds = moment(rng);
    kill.kill_signal = c.signal;
    kill.kill_whole_group = c.whole_group;
    const RunResult killed = RunKavrin(drive, {}, kill);
    ExpectWholeFiles(drive, layout);
    // The comment is written first: it has moved on, or nothing has.
    const std::string comment = ArchiveComment(zip);
    const std::string chosen = PictureAfter(layout, layout.comment);
    EXPECT_TRUE(comment == layout.comment || comment == chosen) << comment;
    const std::string win_com = drive.Read("WINDOWS/WIN.COM");
    EXPECT_TRUE(win_com == win_com_before ||
                (comment == chosen && win_com == ImageOf(layout, chosen)))
        << "WIN.COM holds a picture the comment does not name";
    // Ctrl-C leaves the run alive: whatever it reports is the interruption.
    if (c.signal == SIGINT && killed.out.find("Error =") != std::string::npos) {
      EXPECT_NE(killed.out.find("A command was interrupted -- no further command was run"),
                std::string::npos) << killed.out;
      EXPECT_NE(killed.out.find("Error =  5    @ Line = "), std::string::npos) << killed.out;
    }

    const RunResult next = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(next.out.find("Error ="), std::string::npos) << next.out << next.err;
    ExpectWholeFiles(drive, layout);
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
    const std::string installed = ArchiveComment(zip);
    EXPECT_EQ(installed, PictureAfter(layout, comment));
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == ImageOf(layout, installed))
        << "WIN.COM does not hold the picture the comment names";
    EXPECT_TRUE(drive.Read("WINDOWS/WINCOM.SAV") == layout.win_com);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledRuns, ::testing::ValuesIn(KillCases()),
                         [](const auto& info) {
                           return std::string(info.param.signal_name) + "_" +
                                  std::to_string(info.param.shard);
                         });

// RLE.ZIP as the peers see it: each member's bytes, and the comment.
struct ArchiveState {
  std::map<std::string, std::string> members;
  std::string comment;
  friend bool operator==(const ArchiveState&, const ArchiveState&) = default;
};

ArchiveState StateOf(const std::string& zip) {
  ArchiveState state;
  std::istringstream names(Shell("unzip -Z1 '" + zip + "'").out);
  for (std::string name; std::getline(names, name);) state.members[name] = MemberBytes(zip, name);
  state.comment = ArchiveComment(zip);
  return state;
}

struct LogoKillCase {
  const char* command;  // kavrin-logo's, with its operands
  std::vector<std::string> args;
  int shard;
  int signal() const { return std::vector<int>{SIGKILL, SIGTERM, SIGINT}[shard % 3]; }
};

std::vector<LogoKillCase> LogoKillCases() {
  // 200 runs of each command, the signals taking turns by shard.
  std::vector<LogoKillCase> cases;
  for (int shard = 0; shard < 10; ++shard) {
    cases.push_back({"add", {"add", "pics/NEW.RLE"}, shard});
    cases.push_back({"remove", {"remove", "B.RLE"}, shard});
  }
  return cases;
}

RunResult RunLogoTool(const TempDrive& drive, const std::vector<std::string>& args,
                      RunOptions options = {}) {
  std::vector<std::string> argv = {Program("kavrin-logo")};
  argv.insert(argv.end(), args.begin(), args.end());
  options.cwd = drive.root();
  options.env["DOSDRIVE_C"] = drive.root();
  return Run(argv, options);
}

class KilledLogoCommands : public ::testing::TestWithParam<LogoKillCase> {};

// kavrin-logo add and remove rewrite RLE.ZIP; a kill anywhere in them
// leaves it whole, old or new as the command would have made it, WIN.COM
// untouched, and nothing that the next run does not clear away.
TEST_P(KilledLogoCommands, LeaveRleZipOldOrNewAndTheNextRunCleansUp) {
  const LogoKillCase& c = GetParam();
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  const InstallationLayout layout = ThreePictures(20000, 40000);
  const std::string added = LogoBytes(40000, 9);
  auto make = [&](const TempDrive& drive) {
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
    drive.Write("pics/NEW.RLE", added);
  };
  ArchiveState before, after;
  std::vector<double> seconds;
  for (int whole_run = 0; whole_run < 3; ++whole_run) {
    // The command whole: what it makes, and how long it takes here.
    TempDrive drive;
    make(drive);
    before = StateOf(drive.Path("WINDOWS/RLE/RLE.ZIP"));
    const auto start = std::chrono::steady_clock::now();
    const RunResult whole = RunLogoTool(drive, c.args);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
    after = StateOf(drive.Path("WINDOWS/RLE/RLE.ZIP"));
    ASSERT_FALSE(after == before);
  }
  std::sort(seconds.begin(), seconds.end());
  // The first half of a run starts the program and reads the archive; the
  // kills fall in the second, where RLE.ZIP is written, and a little after.
  std::mt19937 rng(20261231 + 1000 * c.signal() + c.shard + (c.command[0] == 'a' ? 0 : 500));
  std::uniform_real_distribution<double> moment(seconds[1] * 0.5, seconds[1] * 1.1);
  for (int run = 0; run < kRunsPerShard && !HasFailure(); ++run) {
    SCOPED_TRACE(std::string(c.command) + " signal " + std::to_string(c.signal()) + " run " +
                 std::to_string(run));
    TempDrive drive;
    make(drive);
    const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
    RunOptions kill;
    kill.kill_after_seconds = moment(rng);
    kill.kill_signal = c.signal();
    kill.kill_whole_group = c.signal() != SIGTERM;
    RunLogoTool(drive, c.args, kill);
    EXPECT_TRUE(ArchiveTestsClean(zip));
    const ArchiveState killed = StateOf(zip);
    EXPECT_TRUE(killed == before || killed == after) << "RLE.ZIP is neither the old nor the new";
    EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com);

    const RunResult next = RunKavrin(drive, {"{*}"});
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(next.out.find("Error ="), std::string::npos) << next.out << next.err;
    EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
    const std::vector<std::string> files = drive.Files();
    EXPECT_EQ(std::count(files.begin(), files.end(), "WINDOWS/RLE/RLE.ZIP.KVJ"), 0);
    EXPECT_TRUE(ArchiveTestsClean(zip));
    EXPECT_TRUE(StateOf(zip).members == killed.members);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, KilledLogoCommands, ::testing::ValuesIn(LogoKillCases()),
                         [](const auto& info) {
                           return std::string(info.param.command) + "_" +
                                  std::to_string(info.param.shard);
                         });

struct FullDiskCase {
  const char* moment;
  bool backup_exists;
  bool compressible;  // pictures that shrink to almost nothing in RLE.ZIP
  size_t free_bytes;
  const char* out;                 // what the run prints itself (quiet)
  std::vector<const char*> told;  // lines the commands print among theirs
  friend void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.moment; }
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// Sizes: WIN.CNF 200 KB, pictures 40 KB; incompressible, RLE.ZIP is about
// 120 KB, compressible, under 1 KB. A new WIN.COM is about 240 KB.
TEST_P(FullDisk, LeavesOldFilesWholeAndSaysWhatFailed) {
  const FullDiskCase& c = GetParam();
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  SmallDisk disk;
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  const TempDrive& drive = disk.drive();
  InstallationLayout layout = ThreePictures(200000, 40000);
  if (c.compressible) {
    for (auto& [name, bytes] : layout.pictures) bytes = std::string(40000, name[0]);
  }
  MakeInstallation(drive, layout);
  if (c.backup_exists) drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
  const std::string zip_before = drive.Read("WINDOWS/RLE/RLE.ZIP");
  disk.LeaveFree(c.free_bytes);

  const RunResult run = RunKavrin(drive, {"{*}"});
  EXPECT_EQ(run.exit_code, 0);
  // Redirected, every line ends in CR LF.
  std::string out;
  for (const char* p = c.out; *p; ++p) out += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
  EXPECT_EQ(run.out, out);
  std::string told;
  for (const char ch : WithDriveAs$C(run.err, drive.root())) if (ch != '\r') told += ch;
  for (const char* line : c.told)
    EXPECT_NE(told.find(std::string(line) + "\n"), std::string::npos) << told;
  ExpectWholeFiles(drive, layout);
  EXPECT_EQ(RunLeftovers(drive), std::vector<std::string>{});
  EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com) << "WIN.COM changed";
  const std::string moment = c.moment;
  const std::string comment = ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP"));
  if (moment == "backup") {
    EXPECT_FALSE(drive.Exists("WINDOWS/WINCOM.SAV"));
  }
  if (moment == "listing" || moment == "comment") {
    EXPECT_TRUE(drive.Read("WINDOWS/RLE/RLE.ZIP") == zip_before);
  }
  if (moment == "extraction" || moment == "rebuild") {
    EXPECT_EQ(comment, "B.RLE");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FullDisk,
    ::testing::Values(
        FullDiskCase{"backup", false, false, 100 * 1024,
                     "\nSaving \\WINDOWS\\WIN.COM as \\WINDOWS\\WINCOM.SAV  --  "
                     "This is only done once!\n",
                     {"Write \\WINDOWS\\wincom.sav ($C/WINDOWS/WINCOM.SAV): Disk full"}},
        // Nothing is listed, so nothing is chosen.
        FullDiskCase{"listing", true, false, 0,
                     "No RLE's found -- looking for \\WINDOWS\\RLE\\RLE.ZIP\n",
                     {"PKUNZIP: listing \\WINDOWS\\RLE\\rle.zip ($C/WINDOWS/RLE/RLE.ZIP): cannot write the listing: "
                      "Disk full"}},
        // The comment update rewrites only the archive's tail but needs one
        // block for its journal; the listing takes the last one. Without the
        // comment the run goes no further.
        FullDiskCase{"comment", true, false, 4 * 1024,
                     " \nError =  57   @ Line =  400 \n \n",
                     {"PKZIP: commenting \\WINDOWS\\RLE\\RLE.ZIP ($C/WINDOWS/RLE/RLE.ZIP): Disk full"}},
        FullDiskCase{"extraction", true, true, 20 * 1024,
                     " \nError =  53   @ Line =  400 \n \n",
                     {"PKUNZIP: writing B.RLE ($C/B.RLE): Disk full"}},
        FullDiskCase{"rebuild", true, false, 200 * 1024, "",
                     {"Write \\WINDOWS\\WIN.COM ($C/WINDOWS/WIN.COM): Disk full"}}),
    [](const auto& info) { return std::string(info.param.moment); });

// Under a file-size limit a write past it fails: no program dies of
// SIGXFSZ with a temporary file of the limit's size left. RLE.ZIP is about
// 120 KB; a new WIN.COM is 240 KB, or 60 KB with a small WIN.CNF. A comment
// that cannot be written stops the run before the extraction, run after
// run, so WIN.COM never gets ahead of the rotation.
TEST(FileSizeLimit, LeavesOldFilesWholeAndNoTemporary) {
  if (!HavePeers()) GTEST_SKIP() << "zip and unzip are needed";
  struct Case {
    const char* moment;
    size_t loader_size;
    unsigned long limit;
    int runs;
    const char* comment;  // after the runs
    const char* out;      // of each run
    const char* told;     // among the commands' messages
  };
  const Case cases[] = {
      {"comment", 200000, 100 * 1024, 1, "A.RLE", " \r\nError =  57   @ Line =  400 \r\n \r\n",
       "PKZIP: commenting \\WINDOWS\\RLE\\RLE.ZIP ($C/WINDOWS/RLE/RLE.ZIP): Device I/O error (file too large)"},
      {"comment, WIN.COM smaller than RLE.ZIP", 20000, 100 * 1024, 3, "A.RLE",
       " \r\nError =  57   @ Line =  400 \r\n \r\n",
       "PKZIP: commenting \\WINDOWS\\RLE\\RLE.ZIP ($C/WINDOWS/RLE/RLE.ZIP): Device I/O error (file too large)"},
      {"rebuild", 200000, 200 * 1024, 1, "B.RLE", "",
       "Write \\WINDOWS\\WIN.COM ($C/WINDOWS/WIN.COM): Device I/O error (file too large)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    TempDrive drive;
    const InstallationLayout layout = ThreePictures(c.loader_size, 40000);
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
    RunOptions options;
    options.file_size_limit = c.limit;
    for (int run = 0; run < c.runs; ++run) {
      const RunResult result = RunKavrin(drive, {"{*}"}, options);
      EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
      EXPECT_EQ(result.out, c.out);
      EXPECT_NE(WithDriveAs$C(result.err, drive.root()).find(c.told), std::string::npos)
          << result.err;
      ExpectWholeFiles(drive, layout);
      EXPECT_TRUE(drive.Read("WINDOWS/WIN.COM") == layout.win_com) << "WIN.COM changed";
    }
    EXPECT_EQ(ArchiveComment(drive.Path("WINDOWS/RLE/RLE.ZIP")), c.comment);
    EXPECT_EQ(drive.Files(), (std::vector<std::string>{
                                 "WINDOWS/RLE/RLE.ZIP", "WINDOWS/SYSTEM/VGALOGO.LGO",
                                 "WINDOWS/SYSTEM/WIN.CNF", "WINDOWS/WIN.COM",
                                 "WINDOWS/WINCOM.SAV"}));
  }
}

}  // namespace
}  // namespace kavrin::testing
