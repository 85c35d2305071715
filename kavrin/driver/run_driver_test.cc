/*
 * Drives whole runs over fake files, console, sound, commands and turns, and compares the
 * commands, printed text, tones and file log with exact expected values. A Rig holds the fakes: a
 * case first lays out the files and says what a command is to write, then Run puts one RunDriver
 * through it. Files link the steps, since the faked listing command writes temp.$$$, which the run
 * reads back to choose a logo, and the faked extraction writes the picture. Failures are planted
 * in a fake or in a replaced step before Run, and show in the report's code and step.
 */
#include "kavrin/driver/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <new>

#include "dos/dos_error.h"
#include "testing/fake_platform.h"
#include "testing/fake_record.h"
#include "testing/logo_bytes.h"

namespace kavrin {
namespace {

// One whole alert, two rounds, as the fake sound writes it. Comparing the full transcript also
// shows that a run sounded it just once: a second report would double the text.
constexpr const char* kAlert = "T250/2 T100/4 P1 T250/2 T100/4 P1";
const char* const kPieces[] = {"SYSTEM\\WIN.CNF", "SYSTEM\\VGALOGO.LGO", "WIN.COM"};

// A member line as the listing tool writes it: the size in the first seven
// columns, the name from column 62 behind a space.
Text MemberLine(int size, const Text& name) {
  // With size 1000 this gives 3 spaces, 4 digits and 54 spaces, 61 characters in all, so the name
  // starts in column 62. A size may have at most seven digits, as the unsigned subtraction would
  // wrap.
  const Text digits = std::to_string(size);
  return Text(7 - digits.size(), ' ') + digits + Text(54, ' ') + name;
}

// A run over recording fakes; the comment is recorded as asked.
struct Rig : FakePlatform {
  Rig() { RecordCommentsIn(runner, files); }
  // The Windows pieces but the missing ones, and the backup if asked for.
  void Install(const Text& w = "\\WINDOWS\\", bool backup = true,
               const std::vector<Text>& missing = {}) {
    // The names are appended to w as they stand, so w must end in a backslash, and an entry of
    // missing must be spelled exactly as in kPieces to leave its file out.
    for (const char* piece : kPieces) {
      if (std::find(missing.begin(), missing.end(), piece) == missing.end())
        files.AddFile(w + piece, piece);
    }
    if (backup) files.AddFile(w + "WINCOM.SAV", "WIN.COM");
  }
  // The listing command writes an archive line with comment and the members.
  void ListingHolds(const Text& comment, const std::vector<Text>& members,
                    const Text& logo_dir = "\\WINDOWS\\RLE\\") {
    Text listing = "Searching ZIP: " + logo_dir + "RLE.ZIP - " + comment + "\r\n";
    for (const Text& name : members) listing += MemberLine(1000, name) + "\r\n";
    // The file appears when the command runs, not before, so a case without ListingHolds fails at
    // opening the listing. The text is captured by value because the handler outlives this call.
    runner.On("pkunzip -v ", [this, listing](const Text&) { files.AddFile("temp.$$$", listing); });
  }
  // "PKUNZIP <archive> <name> > nul" writes <name>.
  void ExtractionWorks() {
    // Capitals tell this command from the listing command, which starts with a lower-case "pkunzip
    // -v ".
    runner.On("PKUNZIP ", [this](const Text& command) {
      // Cuts the 6 characters of " > nul", then takes the last word: "PKUNZIP \\WINDOWS\\RLE\\RLE
      // B.RLE > nul" gives B.RLE. A name with a space in it would lose its first part.
      const Text head = command.substr(0, command.size() - 6);
      files.AddFile(head.substr(head.rfind(' ') + 1), testing::LogoBytes(200, 1));
    });
  }
  // A complete installation with A.RLE, B.RLE and C.RLE and the comment A.RLE.
  void Typical() {
    // The members come unsorted and one in lower case, so B.RLE follows the remembered A.RLE only
    // after the names are normalised and sorted.
    Install();
    ListingHolds("A.RLE", {"b.rle", "A.RLE", "C.RLE"});
    ExtractionWorks();
  }
  int Run(const Text& tail = "", LogoSteps steps = RealLogoSteps()) {
    // The driver lives for this one call, so what a test needs from its state is copied out before
    // it goes; the fakes keep their records for the checks.
    RunDriver driver(services, printer, tail, std::move(steps));
    const int code = driver.Run();
    backup_exists = driver.state().BackupExists;
    return code;
  }
  const Text& out() const { return console.transcript(); }

  bool backup_exists = false;
};

TEST(RunDriverTest, TypicalRunInstallsTheNextLogoAndCleansUp) {
  Rig r;
  r.Typical();
  EXPECT_EQ(r.Run(), kExitHandled);
  // The order counts: the new name is recorded in the archive comment before the picture is
  // extracted, and WIN.COM is built last.
  const std::vector<Text> commands = {
      "pkunzip -v \\WINDOWS\\RLE\\rle.zip > temp.$$$",
      "ECHO B.RLE | PKZIP -Z \\WINDOWS\\RLE\\RLE > nul",
      "PKUNZIP \\WINDOWS\\RLE\\RLE B.RLE > nul",
      "COPY /B \\WINDOWS\\system\\win.cnf+\\WINDOWS\\system\\vgalogo.lgo+B.RLE "
      "\\WINDOWS\\WIN.COM > nul",
  };
  EXPECT_EQ(r.runner.commands(), commands);
  // The first eight log entries are the four existence tests, each opening and closing its file:
  // loader, logo code, backup, then WIN.COM.
  const std::vector<std::string> tests(r.files.log().begin(), r.files.log().begin() + 8);
  const std::vector<std::string> expected_tests = {
      "OPEN INPUT 1 \\WINDOWS\\SYSTEM\\WIN.CNF",    "CLOSE 1",
      "OPEN INPUT 1 \\WINDOWS\\SYSTEM\\VGALOGO.LGO", "CLOSE 1",
      "OPEN INPUT 1 \\WINDOWS\\WINCOM.SAV",         "CLOSE 1",
      "OPEN INPUT 1 \\WINDOWS\\WIN.COM",            "CLOSE 1",
  };
  EXPECT_EQ(tests, expected_tests);
  EXPECT_FALSE(r.files.Exists("B.RLE"));
  EXPECT_FALSE(r.files.Exists("TEMP.$$$"));
  EXPECT_EQ(r.files.OpenCount(), 0);
  // The banner between its colours, and nothing else.
  EXPECT_EQ(r.out().substr(0, 6), "{15,0}");
  EXPECT_EQ(r.out().substr(r.out().size() - 6), "\n{7,0}");
  // Four line ends are the banner's own; a report or notice would add more.
  EXPECT_EQ(std::count(r.out().begin(), r.out().end(), '\n'), 4);
  EXPECT_TRUE(r.sound.events().empty());
}

TEST(RunDriverTest, DirectoriesFromTheCommandLineReachEveryCommand) {
  Rig r;
  r.Install("D:\\WIN\\");
  // With an empty comment no logo is remembered, and the choice falls on the first in order,
  // X.RLE.
  r.ListingHolds("", {"X.RLE", "Y.RLE"}, "D:\\PICS\\");
  r.ExtractionWorks();
  // The two folders are typed in different case, and the commands below show both in capitals.
  EXPECT_EQ(r.Run("{*} /w=D:\\WIN /Z=d:\\pics\\"), kExitHandled);
  const std::vector<Text> commands = {
      "pkunzip -v D:\\PICS\\rle.zip > temp.$$$",
      "ECHO X.RLE | PKZIP -Z D:\\PICS\\RLE > nul",
      "PKUNZIP D:\\PICS\\RLE X.RLE > nul",
      "COPY /B D:\\WIN\\system\\win.cnf+D:\\WIN\\system\\vgalogo.lgo+X.RLE D:\\WIN\\WIN.COM > nul",
  };
  EXPECT_EQ(r.runner.commands(), commands);
  EXPECT_EQ(r.out(), "");  // quiet: no banner, no colours
}

// Step 100 fails silently, whatever the reason, and the backup follows.
TEST(RunDriverTest, WithoutUsableBackupTheNoticeAndCopyComeFirst) {
  // A locked backup exists but cannot be opened. The trap treats that like a missing one: no tone,
  // no report, and the run goes on at the WIN.COM test.
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "missing");
    Rig r;
    r.Install("\\WINDOWS\\", locked);
    if (locked) r.files.FailOn(FileOp::kOpenInput, "\\WINDOWS\\WINCOM.SAV", dos::kPermissionDenied);
    r.ListingHolds("A.RLE", {"A.RLE", "B.RLE"});
    r.ExtractionWorks();
    EXPECT_EQ(r.Run("{*}"), kExitHandled);
    EXPECT_EQ(r.out(),
              "\nSaving \\WINDOWS\\WIN.COM as \\WINDOWS\\WINCOM.SAV  --  This is only done once!\n");
    // The four commands of a usual run, with the backup copy in front.
    ASSERT_EQ(r.runner.commands().size(), 5u);
    EXPECT_EQ(r.runner.commands()[0], "copy \\WINDOWS\\win.com \\WINDOWS\\wincom.sav > nul");
    EXPECT_EQ(r.runner.commands()[1], "pkunzip -v \\WINDOWS\\RLE\\rle.zip > temp.$$$");
    // The flag tells what the test at step 100 found; making the copy afterwards does not set it.
    EXPECT_FALSE(r.backup_exists);
  }
}

struct MissingCase {
  std::vector<Text> missing;
  bool backup;
  const char* line;
};

TEST(RunDriverTest, EachMissingPieceSaysOneThingAndEndsAtOnce) {
  // With two pieces gone the loader is named, being tested first. With WIN.COM and the backup both
  // gone, the trap runs twice, so it must be armed again after the backup test; WIN.COM is tested
  // before the copy, so no "Saving" line appears.
  const MissingCase cases[] = {
      {{"SYSTEM\\WIN.CNF"}, true, "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!\n"},
      {{"SYSTEM\\VGALOGO.LGO"}, true, "Cannot find \\WINDOWS\\SYSTEM\\VGALOGO.LGO -- aborting!\n"},
      {{"SYSTEM\\WIN.CNF", "SYSTEM\\VGALOGO.LGO"}, true,
       "Cannot find \\WINDOWS\\SYSTEM\\WIN.CNF -- aborting!\n"},
      {{"WIN.COM"}, true, "Cannot find \\WINDOWS\\WIN.COM -- aborting!\n"},
      {{"WIN.COM"}, false, "Cannot find \\WINDOWS\\WIN.COM -- aborting!\n"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.line);
    Rig r;
    r.Install("\\WINDOWS\\", c.backup, c.missing);
    r.ListingHolds("", {"A.RLE"});
    EXPECT_EQ(r.Run("{*}"), kExitHandled);
    EXPECT_EQ(r.out(), c.line);
    EXPECT_EQ(r.sound.Transcript(), kAlert);
    EXPECT_TRUE(r.runner.commands().empty());
    EXPECT_EQ(r.files.OpenCount(), 0);
    // A missing piece ends the run at once, without the shutdown, so the listing's name must not
    // turn up in the log.
    for (const std::string& entry : r.files.log()) EXPECT_EQ(entry.find("TEMP"), std::string::npos);
  }
}

TEST(RunDriverTest, MissingListingGivesThePathHintThenShutsDown) {
  Rig r;
  // No listing is arranged: the command runs but writes nothing, and the open at step 300 fails
  // with 53.
  r.Install();
  EXPECT_EQ(r.Run("{*}"), kExitHandled);
  // The number is followed by a move to the next print zone: "Error = " and " 53 " fill 12
  // columns, two spaces pad them to 14, and the "@" stands in column 15.
  EXPECT_EQ(r.out(),
            " \nMake sure that PKZIP.EXE and PKUNZIP.EXE are in your PATH statement!\n"
            " \nError =  53   @ Line =  300 \n \n");
  EXPECT_EQ(r.sound.Transcript(), kAlert);
  EXPECT_EQ(r.runner.commands().size(), 1u);
  EXPECT_FALSE(r.files.Exists("TEMP.$$$"));
  // The shutdown deletes the listing even though the command never wrote one.
  EXPECT_EQ(r.files.log().back(), "DELETE TEMP.$$$");
}

// The comment has been changed by then; the picture was never extracted.
TEST(RunDriverTest, PictureNotExtractedIsReportedAtItsStepWithoutHint) {
  Rig r;
  r.Install();
  r.ListingHolds("A.RLE", {"A.RLE", "B.RLE"});
  EXPECT_EQ(r.Run("{*}"), kExitHandled);
  // The code is 53 as for a missing listing, but the PATH hint is tied to step 300 and must stay
  // away here.
  EXPECT_EQ(r.out(), " \nError =  53   @ Line =  400 \n \n");
  EXPECT_EQ(r.runner.commands().size(), 3u);  // listed, recorded, extracted; not rebuilt
  EXPECT_FALSE(r.files.Exists("TEMP.$$$"));
}

TEST(RunDriverTest, EmptyCatalogueSaysSoEvenWhenQuiet) {
  for (const char* tail : {"", "{*}"}) {
    SCOPED_TRACE(tail);
    Rig r;
    r.Install();
    r.ListingHolds("", {});
    EXPECT_EQ(r.Run(tail), kExitHandled);
    // Whatever the banner printed ends with its colour back to white.
    const size_t banner_end = r.out().find("{7,0}");
    // 5 is the length of "{7,0}", so the text starts just behind the colour change.
    const Text after_banner =
        banner_end == Text::npos ? r.out() : r.out().substr(banner_end + 5);
    EXPECT_EQ(banner_end == Text::npos, Text(tail) == "{*}");
    EXPECT_EQ(after_banner, "No RLE's found -- looking for \\WINDOWS\\RLE\\RLE.ZIP\n");
    // This alert comes from the driver itself; no error is raised and the trap is not entered.
    EXPECT_EQ(r.sound.Transcript(), kAlert);
    EXPECT_EQ(r.runner.commands().size(), 1u);
    EXPECT_FALSE(r.files.Exists("TEMP.$$$"));
  }
}

struct StepFailureCase {
  const char* name;
  Text tail;
  // Called after Typical and before the run, so it can override both the fakes and the steps.
  std::function<void(Rig&, LogoSteps&)> arrange;
  const char* report;
};

TEST(RunDriverTest, FailuresCarryTheStepOfTheirCode) {
  const StepFailureCase cases[] = {
      {"sort", "{*}",
       [](Rig&, LogoSteps& steps) {
         // The sort runs as a separate routine, so its failure carries step 16000 and not 400.
         steps.sort_catalogue = [](CatalogueList&) { throw DosError(dos::kOutOfStringSpace); };
       },
       " \nError =  14   @ Line =  16000 \n \n"},
      {"no memory in the choice", "{*}",
       [](Rig&, LogoSteps& steps) {
         // The choice is made outside any separate routine and keeps step 400. Attempt turns
         // bad_alloc into code 14, the same as a DosError for string space.
         steps.choose_next_logo = [](const CatalogueList&, const Text&) -> int {
           throw std::bad_alloc();
         };
       },
       " \nError =  14   @ Line =  400 \n \n"},
      {"alert before the empty-catalogue line", "{*}",
       [](Rig& r, LogoSteps& steps) {
         // Reading nothing leaves the catalogue empty, which leads to the driver's own alert. Its
         // first tone fails, so the "No RLE's found" line is never reached; the trap's alert then
         // works, as one failure was planted.
         steps.read_listing = [](const Settings&, RunState&, Services&, Printer&) {};
         r.sound.FailNext(dos::kDeviceIoError);
       },
       " \nError =  57   @ Line =  16000 \n \n"},
      {"listing command", "{*}",
       [](Rig& r, LogoSteps&) { r.runner.FailOn("pkunzip -v", dos::kOutOfMemory); },
       " \nError =  7    @ Line =  200 \n \n"},
      {"command tail over the text limit", Text(kMaxTextLength + 1, ' '), [](Rig&, LogoSteps&) {},
       " \nError =  5    @ Line =  0 \n \n"},
  };
  for (const StepFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.Typical();
    LogoSteps steps = RealLogoSteps();
    c.arrange(r, steps);
    EXPECT_EQ(r.Run(c.tail, steps), kExitHandled);
    // The over-long tail has no {*}, yet prints no banner either: reading the words fails first,
    // at step 0.
    EXPECT_EQ(r.out(), c.report);
    EXPECT_FALSE(r.files.Exists("TEMP.$$$"));
  }
}

TEST(RunDriverTest, TakesItsTurnOnTheFoldersItWritesAndOnTheArchiveOnce) {
  // Folders typed without a closing backslash are held with one, and in capitals.
  const struct { Text tail; std::vector<Text> held; } cases[] = {
      {"", {"\\WINDOWS\\", "\\WINDOWS\\RLE\\", ".", "\\WINDOWS\\RLE\\RLE.ZIP"}},
      {"/W=D:\\WIN /Z=d:\\pics", {"D:\\WIN\\", "D:\\PICS\\", ".", "D:\\PICS\\RLE.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Rig r;
    r.Typical();
    r.Run(c.tail);
    // One inner list means the turn was taken once; folders and archive stand in it in the order
    // they were passed.
    EXPECT_EQ(r.turns.taken(), std::vector<std::vector<Text>>{c.held});
  }
}

// The other run may be writing TEMP.$$$ in the same folder right now: it
// stays as it is, and nothing else is tested, run or written.
TEST(RunDriverTest, ARunThatDoesNotGetItsTurnReports70AtStepZeroAndTouchesNothing) {
  for (const char* tail : {"", "{*}"}) {
    SCOPED_TRACE(tail);
    Rig r;
    r.Typical();
    r.files.AddFile("TEMP.$$$", "the other run's listing");
    r.turns.FailWith(dos::kPermissionDenied);
    EXPECT_EQ(r.Run(tail), kExitHandled);
    // After the banner, when there is one.
    const Text report = " \nError =  70   @ Line =  0 \n \n";
    // Stops the test here if the output is too short, since the subtraction below is unsigned and
    // would wrap.
    ASSERT_GE(r.out().size(), report.size());
    EXPECT_EQ(r.out().substr(r.out().size() - report.size()), report);
    EXPECT_EQ(r.out().size() > report.size(), Text(tail).empty());
    EXPECT_EQ(r.sound.Transcript(), kAlert);
    EXPECT_TRUE(r.runner.commands().empty());
    // The one entry comes from the shutdown, which without a turn closes the files and returns
    // before it reaches TEMP.$$$.
    EXPECT_EQ(r.files.log(), std::vector<std::string>{"CLOSEALL"});
    EXPECT_EQ(r.files.Contents("TEMP.$$$"), "the other run's listing");
  }
}

struct InterruptedCase {
  const char* command;  // the prefix of the command that a signal ends
  bool backup;
  // Includes the interrupted command itself: stopping at "ECHO " gives 2, the listing and the
  // recording.
  size_t commands_run;
  const char* report;
};

// Ctrl-C at the terminal ends the command; the run says so at the step of
// the command and runs nothing more, not even the deletion of the picture.
TEST(RunDriverTest, ACommandEndedBySignalStopsTheRunThere) {
  const char* const kInterrupted = " \nA command was interrupted -- no further command was run\n";
  const InterruptedCase cases[] = {
      {"copy ", false, 1,
       "\nSaving \\WINDOWS\\WIN.COM as \\WINDOWS\\WINCOM.SAV  --  This is only done once!\n"
       "Unexpected error saving \\WINDOWS\\WIN.COM to \\WINDOWS\\WINCOM.SAV\n"},
      {"pkunzip -v ", true, 1, ""},
      {"ECHO ", true, 2, ""},
      {"PKUNZIP ", true, 3, ""},
      {"COPY /B ", true, 4, ""},
  };
  // Runs in step with cases, index by index; a case added there needs its step here.
  const char* const kSteps[] = {"150", "200", "400", "400", "400"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const InterruptedCase& c = cases[i];
    SCOPED_TRACE(c.command);
    Rig r;
    // Only the "copy " case goes without a backup, because the run issues that command just when
    // WINCOM.SAV is not usable.
    r.Install("\\WINDOWS\\", c.backup);
    r.ListingHolds("A.RLE", {"A.RLE", "B.RLE"});
    r.ExtractionWorks();
    r.runner.EndBySignal(c.command, SIGINT);
    EXPECT_EQ(r.Run("{*}"), kExitHandled);
    const Text error_line = std::string("Error =  5    @ Line =  ") + kSteps[i] + " \n";
    EXPECT_EQ(r.out(), Text(c.report) + kInterrupted + " \n" + error_line + " \n");
    EXPECT_EQ(r.sound.Transcript(), kAlert);
    EXPECT_EQ(r.runner.commands().size(), c.commands_run);
    for (const std::string& entry : r.files.log()) EXPECT_NE(entry, "DELETE B.RLE");
    // The interrupted run still goes through the shutdown, which needs no command to remove the
    // listing.
    EXPECT_EQ(r.files.log().back(), "DELETE TEMP.$$$");
  }
}

struct ShutdownCase {
  const char* name;
  FileOp op;
  // How many calls of op fail: 1 lets the second shutdown succeed, kAlways makes it fail too.
  int times;
  uint16_t code;
  const char* report;
};

// A failed shutdown is reported once and tried again; a second failure ends
// the run without another report.
TEST(RunDriverTest, ShutdownRemovesTheListingOrEndsAfterOneReport) {
  const ShutdownCase cases[] = {
      // The listing is still open when the shutdown begins.
      {"read error", FileOp::kReadLine, FakeFiles::kAlways, dos::kDiskMediaError,
       " \nError =  72   @ Line =  400 \n \n"},
      {"fails once", FileOp::kOpenOutput, 1, dos::kPermissionDenied,
       " \nError =  70   @ Line =  16000 \n \n"},
      {"keeps failing", FileOp::kDelete, FakeFiles::kAlways, dos::kPermissionDenied,
       " \nError =  70   @ Line =  16000 \n \n"},
  };
  for (const ShutdownCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.Typical();
    r.files.FailOn(c.op, "TEMP.$$$", c.code, c.times);
    // Even a shutdown that fails twice ends with the planned exit code. The driver counts the
    // failures and stops at the second, before the trap could print again.
    EXPECT_EQ(r.Run("{*}"), kExitHandled);
    EXPECT_EQ(r.out(), c.report);
    EXPECT_EQ(r.sound.Transcript(), kAlert);
    EXPECT_EQ(r.files.OpenCount(), 0);
    // Where the deletion itself keeps failing, the listing is left behind; in the other cases it
    // is gone.
    EXPECT_EQ(r.files.Exists("TEMP.$$$"), c.op == FileOp::kDelete);
  }
}

struct TrapFailureCase {
  const char* name;
  std::function<void(Rig&)> arrange;
  const char* printed;
};

TEST(RunDriverTest, FailureWhileTheTrapRunsEndsWith255) {
  // Each printed text is what came out before the trap broke. In the first case the hint is
  // already there; in the second the rig is empty, so the loader test fails; in the third the tone
  // comes before any text.
  const TrapFailureCase cases[] = {
      {"console fails on the error line",
       [](Rig& r) {
         r.Install();
         r.console.FailOnWrite("Error = ", dos::kDeviceIoError);
       },
       " \nMake sure that PKZIP.EXE and PKUNZIP.EXE are in your PATH statement!\n \n"},
      {"console fails on a missing piece",
       [](Rig& r) { r.console.FailOnWrite("Cannot find", dos::kDeviceIoError); }, ""},
      {"tone fails in the trap",
       [](Rig& r) {
         r.Install();
         r.sound.FailNext(dos::kDeviceIoError);
       },
       ""},
  };
  for (const TrapFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.arrange(r);
    // The exception leaves the trap and the driver returns 255 directly, with no second report and
    // no shutdown.
    EXPECT_EQ(r.Run("{*}"), kExitTrapFailed);
    EXPECT_EQ(r.out(), c.printed);
  }
}

}  // namespace
}  // namespace kavrin
