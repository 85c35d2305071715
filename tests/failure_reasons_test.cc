// What a failed run says on standard error, beside its report: the host
// folder taken as drive C:, what was looked for where, and the host's
// refusal. The report on standard output keeps its own words.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"

namespace kavrin::testing {
namespace {

const std::string kNoLoader = "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!\r\n";

std::string Report(int code, int step) {
  return " \r\nError =  " + std::to_string(code) + "   @ Line =  " + std::to_string(step) +
         " \r\n \r\n";
}

class FailureReasons : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("zip")) GTEST_SKIP() << "needs zip";
    layout.pictures = {{"A.RLE", LogoBytes(3000, 1)}, {"B.RLE", LogoBytes(4000, 2)}};
    layout.comment = "A.RLE";
    MakeInstallation(drive, layout);
    drive.Write("WINDOWS/WINCOM.SAV", layout.win_com);
  }
  // kavrin as a user starts it: in cwd, DOSDRIVE_C as given or unset.
  RunResult RunIn(const std::string& cwd, const std::string& drive_c = "") const {
    RunOptions options;
    options.cwd = cwd;
    if (drive_c.empty()) {
      options.unset = {"DOSDRIVE_C", "COMSPEC"};
    } else {
      options.env["DOSDRIVE_C"] = drive_c;
      options.unset = {"COMSPEC"};
    }
    return testing::Run({Program("kavrin"), "{*}"}, options);
  }
  // The reason is the last line of standard error, after what the
  // commands of the run said there.
  static void ExpectSays(const RunResult& run, const std::vector<std::string>& parts) {
    const size_t at = run.err.rfind("kavrin: ");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;
    EXPECT_EQ(run.err.find('\n', at), run.err.size() - 1) << run.err;
    const std::string reason = run.err.substr(at);
    for (const std::string& part : parts) {
      EXPECT_NE(reason.find(part), std::string::npos) << part << "\n" << run.err;
    }
  }

  TempDrive drive;
  InstallationLayout layout;
};

// Started in the Windows folder: that folder was taken as C:, and the one
// above holds the installation.
TEST_F(FailureReasons, StartedInsideTheInstallationSaysWhichFolderWasC) {
  const RunResult run = RunIn(drive.Path("WINDOWS"));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kNoLoader);
  ExpectSays(run, {drive.Path("WINDOWS/WINDOWS/SYSTEM/WIN.CNF"), "does not exist",
                   "drive C: is " + drive.Path("WINDOWS") + " (the current folder)",
                   "but " + drive.root() + " holds the Windows folder"});
}

TEST_F(FailureReasons, DosDriveCThatDoesNotExistIsNamed) {
  const RunResult run = RunIn(drive.root(), drive.Path("GONE"));
  EXPECT_EQ(run.out, kNoLoader);
  ExpectSays(run, {"drive C: is " + drive.Path("GONE") + " (DOSDRIVE_C), which does not exist"});
}

TEST_F(FailureReasons, ReadOnlyWinComIsNamedWithItsHostPath) {
  ASSERT_EQ(chmod(drive.Path("WINDOWS/WIN.COM").c_str(), 0444), 0);
  const RunResult run = RunIn(drive.root(), drive.root());
  EXPECT_EQ(run.out, Report(75, 400));
  ExpectSays(run, {"error 75", drive.Path("WINDOWS/WIN.COM") + ") has no write bit",
                   "drive C: is " + drive.root() + " (DOSDRIVE_C)"});
}

// A drive that belongs to root, run by another user: the listing cannot be
// written in the current folder, and the host says why.
TEST_F(FailureReasons, ADriveThisUserCannotWriteGivesTheHostsReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody on root's drive";
  ASSERT_EQ(chmod(drive.root().c_str(), 0755), 0);
  RunOptions options;
  options.as_nobody = true;
  const RunResult run = RunKavrin(drive, {"{*}"}, options);
  if (run.exit_code == kCannotRunAsNobody) GTEST_SKIP() << "cannot run the programs as nobody here";
  EXPECT_NE(run.out.find(Report(53, 300)), std::string::npos) << run.out;
  ExpectSays(run, {"TEMP.$$$ cannot be written in " + drive.root() + ": Permission denied"});
  // The interpreter's own message names the host file too.
  EXPECT_NE(run.err.find("Create temp.$$$ (" + drive.Path("TEMP.$$$") + "): "), std::string::npos)
      << run.err;
}

TEST_F(FailureReasons, ARunThatWorkedSaysNothingThere) {
  const RunResult run = RunIn(drive.root(), drive.root());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kavrin::testing
