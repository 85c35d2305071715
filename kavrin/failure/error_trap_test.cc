#include "kavrin/failure/error_trap.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_console.h"
#include "testing/fake_sound.h"

namespace kavrin {
namespace {

constexpr const char* kAlert = "T250/2 T100/4 P1 T250/2 T100/4 P1";

// One armed trap over recording fakes.
struct Trap {
  explicit Trap(const Text& windows_dir = "\\WINDOWS\\") {
    settings.WindowsDir = windows_dir;
    trap.ArmErrorTrap();
  }
  Settings settings;
  RunState state;
  FakeConsole console;
  Printer printer{console};
  FakeSound sound;
  ErrorTrap trap{settings, state, printer, sound};
};

struct MissingPieceCase {
  uint16_t step;
  uint16_t code;
  const char* windows_dir;
  const char* line;
};

TEST(ErrorTrapTest, MissingPiecesSayWhichAndEndAtOnceWhateverTheCode) {
  const MissingPieceCase cases[] = {
      {50, 53, "\\WINDOWS\\", "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!\n"},
      {50, 76, "\\WINDOWS\\", "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!\n"},
      {75, 70, "\\WINDOWS\\", "Cannot find \\WINDOWS\\SYSTEM\\VGALOGO.LGO -- aborting!\n"},
      {125, 53, "D:\\WIN\\", "Cannot find D:\\WIN\\WIN.COM -- aborting!\n"},
  };
  for (const MissingPieceCase& c : cases) {
    SCOPED_TRACE(c.line);
    Trap t(c.windows_dir);
    EXPECT_EQ(t.trap.Handle(c.code, c.step), TrapOutcome::kEndAtOnce);
    EXPECT_EQ(t.console.transcript(), c.line);
    EXPECT_EQ(t.sound.Transcript(), kAlert);
  }
}

TEST(ErrorTrapTest, BackupTestFailureContinuesSilently) {
  Trap t;
  EXPECT_EQ(t.trap.Handle(dos::kPathNotFound, step::kTestBackup),
            TrapOutcome::kContinueAtWinComTest);
  EXPECT_EQ(t.console.transcript(), "");
  EXPECT_TRUE(t.sound.events().empty());
  EXPECT_TRUE(t.trap.armed());
}

struct ReportCase {
  uint16_t code;
  uint16_t step;
  const char* report;
  FailureCause cause = FailureCause::kOperation;
};

// The error line: the numbers with a space either side, "@ Line = " at
// column 15 for codes of up to three digits.
TEST(ErrorTrapTest, GenericReportThenShutdown) {
  const ReportCase cases[] = {
      {53, 300,
       " \nMake sure that PKZIP.EXE and PKUNZIP.EXE are in your PATH statement!\n"
       " \nError =  53   @ Line =  300 \n \n"},
      {53, 400, " \nError =  53   @ Line =  400 \n \n"},
      {62, 300, " \nError =  62   @ Line =  300 \n \n"},
      {5, 0, " \nError =  5    @ Line =  0 \n \n"},
      {123, 16000, " \nError =  123  @ Line =  16000 \n \n"},
      {14, 200, " \nError =  14   @ Line =  200 \n \n"},
      // A command ended by a signal says so before the error line.
      {5, 400,
       " \nA command was interrupted -- no further command was run\n"
       " \nError =  5    @ Line =  400 \n \n",
       FailureCause::kCommandInterrupted},
      {5, 200,
       " \nA command was interrupted -- no further command was run\n"
       " \nError =  5    @ Line =  200 \n \n",
       FailureCause::kCommandInterrupted},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.report);
    Trap t;
    EXPECT_EQ(t.trap.Handle(c.code, c.step, c.cause), TrapOutcome::kFinishRun);
    EXPECT_EQ(t.console.transcript(), c.report);
    EXPECT_EQ(t.sound.Transcript(), kAlert);
    EXPECT_TRUE(t.trap.armed());
  }
}

struct BackupFailureCase {
  Text windows_dir;
  Text line_break;  // after "Unexpected error saving "
};

// The file names are a second item of the line: when they do not fit the
// rest of it, they start a new line. After the 24 columns of the first item
// 56 are left, which the names fill with a folder of 17 but not of 18.
TEST(ErrorTrapTest, BackupFailureNamesBothFilesBeforeTheReport) {
  const BackupFailureCase cases[] = {
      {"\\WINDOWS\\", ""},
      {"C:\\" + Text(13, 'A') + "\\", ""},
      {"C:\\" + Text(14, 'A') + "\\", "\n"},
      {"C:\\" + Text(30, 'A') + "\\", "\n"},
  };
  for (const BackupFailureCase& c : cases) {
    SCOPED_TRACE(c.windows_dir);
    Trap t(c.windows_dir);
    EXPECT_EQ(t.trap.Handle(dos::kFileNotFound, step::kBackup), TrapOutcome::kFinishRun);
    const Text& w = c.windows_dir;
    EXPECT_EQ(t.console.transcript(), "Unexpected error saving " + c.line_break + w +
                                          "WIN.COM to " + w + "WINCOM.SAV\n"
                                          " \nError =  53   @ Line =  150 \n \n");
    EXPECT_EQ(t.sound.Transcript(), kAlert);
  }
}

TEST(ErrorTrapTest, FailureWhileRunningPropagatesAndLeavesItDisarmed) {
  Trap t;
  t.console.FailOnWrite("Error = ", dos::kDeviceIoError);
  EXPECT_THROW(t.trap.Handle(dos::kFileNotFound, step::kInstall), DosError);
  EXPECT_FALSE(t.trap.armed());
  EXPECT_THROW(t.trap.Handle(dos::kFileNotFound, step::kInstall), DosError);
}

TEST(ErrorTrapTest, AlertToneComesBeforeAnyMessage) {
  Trap t;
  t.sound.FailNext(dos::kDeviceIoError);
  EXPECT_THROW(t.trap.Handle(dos::kFileNotFound, step::kTestLoader), DosError);
  EXPECT_EQ(t.console.transcript(), "");
}

}  // namespace
}  // namespace kavrin
