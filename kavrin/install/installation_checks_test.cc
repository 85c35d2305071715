/*
 * Checks the steps on fakes, mostly by looking at the step number left in the state when an error
 * is thrown. The fixture holds one set of fakes; tests that loop over cases build fresh ones where
 * files, output or commands of an earlier pass would spoil the comparison.
 */
#include "kavrin/install/installation_checks.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_command_runner.h"
#include "testing/fake_console.h"
#include "testing/fake_files.h"
#include "testing/fake_sound.h"
#include "testing/fake_turns.h"

namespace kavrin {
namespace {

class InstallationChecksTest : public ::testing::Test {
 protected:
  // The step in force when the failing test threw, 0 when none failed.
  uint16_t FailingStep(const std::function<void()>& action) {
    // Only DosError is caught, so an exception of another type still fails the test instead of
    // passing for a step.
    try {
      action();
    } catch (const DosError&) {
      return state_.StepNumber;
    }
    return 0;
  }

  Settings settings_;
  RunState state_;
  FakeFiles files_;
  FakeConsole console_;
  FakeSound sound_;
  FakeCommandRunner runner_;
  FakeTurns turns_;
  // Members are built in the order of their declaration, so the fakes must stay above services_
  // and printer_, which are built over them.
  Services services_{files_, console_, sound_, runner_, turns_};
  Printer printer_{console_};
};

TEST_F(InstallationChecksTest, TestOpenUsesFileOneAndClosesIt) {
  files_.AddFile("\\WINDOWS\\WIN.COM");
  TestOpen("\\windows\\win.com", files_);
  const std::vector<std::string> expected = {"OPEN INPUT 1 \\WINDOWS\\WIN.COM", "CLOSE 1"};
  EXPECT_EQ(files_.log(), expected);
  EXPECT_EQ(files_.OpenCount(), 0);
}

TEST_F(InstallationChecksTest, EachMissingPieceFailsWithItsOwnStep) {
  struct Case {
    const char* missing;
    uint16_t step;
  };
  const Case cases[] = {
      {"SYSTEM\\WIN.CNF", step::kTestLoader},
      {"SYSTEM\\VGALOGO.LGO", step::kTestLogoCode},
      {"WIN.COM", step::kTestWinCom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    settings_.WindowsDir = "D:\\WIN\\";
    // A new file system for each case, or the pieces added for the previous one would hide the
    // missing one.
    FakeFiles files;
    for (const char* piece : {"SYSTEM\\WIN.CNF", "SYSTEM\\VGALOGO.LGO", "WIN.COM"}) {
      if (Text(piece) != c.missing) files.AddFile(Text("D:\\WIN\\") + piece);
    }
    // TestBackup is left out of the sequence: no case adds WINCOM.SAV, so it would throw at its
    // own step before WIN.COM is tried.
    EXPECT_EQ(FailingStep([&] {
                TestLoaderAndLogoCode(settings_, state_, files);
                TestWinCom(settings_, state_, files);
              }),
              c.step);
  }
}

TEST_F(InstallationChecksTest, BackupFlagFollowsTheBackupsExistence) {
  // The failing call comes first, while the flag still has its initial value; this shows that a
  // throw does not set it.
  EXPECT_EQ(FailingStep([&] { TestBackup(settings_, state_, files_); }), step::kTestBackup);
  EXPECT_FALSE(state_.BackupExists);
  files_.AddFile("\\WINDOWS\\WINCOM.SAV");
  TestBackup(settings_, state_, files_);
  EXPECT_TRUE(state_.BackupExists);
}

TEST_F(InstallationChecksTest, SaveBackupPrintsTheNoticeThenCopies) {
  for (const bool quiet : {false, true}) {
    settings_.WindowsDir = "D:\\WIN\\";
    settings_.QuietMode = quiet;
    FakeConsole console;
    FakeCommandRunner runner;
    Services services{files_, console, sound_, runner, turns_};
    Printer printer(console);
    // Runs at the moment the copy command starts, so it proves that the notice was flushed before
    // the copy and not merely at some point.
    runner.On("copy", [&](const Text&) { EXPECT_EQ(console.flush_count(), 1); });
    SaveBackup(settings_, state_, services, printer);
    EXPECT_EQ(console.transcript(),
              "\nSaving D:\\WIN\\WIN.COM as D:\\WIN\\WINCOM.SAV  --  This is only done once!\n");
    EXPECT_EQ(runner.commands(), std::vector<Text>{"copy D:\\WIN\\win.com D:\\WIN\\wincom.sav > nul"});
    EXPECT_EQ(state_.StepNumber, step::kBackup);
  }
}

// The copy command has 29 + 2 * W characters: a folder of 48 makes 125.
TEST_F(InstallationChecksTest, CopyCommandOverTheLimitFailsAtItsStepAndRunsNothing) {
  // 3 + 44 + 1 = 48 characters of folder, and 29 + 2 * 48 = 125 is one over the limit of 124.
  settings_.WindowsDir = "C:\\" + Text(44, 'W') + "\\";
  EXPECT_EQ(FailingStep([&] { SaveBackup(settings_, state_, services_, printer_); }),
            step::kBackup);
  EXPECT_TRUE(runner_.commands().empty());
  // One letter less gives 29 + 2 * 47 = 123. The length is always odd, so 124 itself cannot be
  // reached with this command.
  settings_.WindowsDir = "C:\\" + Text(43, 'W') + "\\";
  SaveBackup(settings_, state_, services_, printer_);
  ASSERT_EQ(runner_.commands().size(), 1u);
  EXPECT_EQ(runner_.commands()[0].size(), 123u);
}

}  // namespace
}  // namespace kavrin
