#include "kvcmd/interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace kavrin {
namespace {

using testing::RunResult;
using testing::TempDrive;

// The built interpreter run as the utility runs it: in the drive's root
// (drive C:), with a PATH of host folders outside the drive. The stand-in
// programs have names of their own: the project's folder, which holds the
// real archive tools, comes first in PATH.
class InterpreterTest : public ::testing::Test {
 protected:
  InterpreterTest() {
    // Records its arguments and standard input next to itself.
    AddProgram(tools_, "RECORD.EXE",
               "printf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.stdin\"\n"
               "echo record output\nexit ${KVCMD_TEST_STATUS:-0}\n");
    AddProgram(tools_, "lister", "echo \"listing of $1\"\necho complaint >&2\n");
  }
  static void AddProgram(const TempDrive& folder, const std::string& name,
                         const std::string& script) {
    folder.Write(name, "#!/bin/sh\n" + script);
    ::chmod(folder.Path(name).c_str(), 0755);
  }
  RunResult Kvcmd(const std::string& text, std::map<std::string, std::string> env = {}) {
    env.emplace("PATH", tools_.root() + ":/usr/bin:/bin");
    testing::RunOptions options;
    options.cwd = drive_.root();
    options.env = env;
    options.unset = {"DOSDRIVE_C"};
    RunResult run = testing::Run({testing::Program("kvcmd"), "/C", text}, options);
    run.err = testing::WithDriveAs$C(run.err, drive_.root());
    return run;
  }
  TempDrive drive_;
  TempDrive tools_;
};

TEST_F(InterpreterTest, EchoPipedIntoAProgramSendsTheTextWithItsSpace) {
  const RunResult r = Kvcmd("ECHO B.RLE | RECORD -Z \\WINDOWS\\RLE\\RLE > nul");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tools_.Read("RECORD.EXE.stdin"), "B.RLE \r\n");
  EXPECT_EQ(tools_.Read("RECORD.EXE.args"), "-Z\n\\WINDOWS\\RLE\\RLE\n");
  EXPECT_EQ(drive_.Files(), std::vector<std::string>{});  // no pipe file left
}

TEST_F(InterpreterTest, RedirectionsGoThroughTheFileLayer) {
  struct Case {
    const char* text;
    const char* file;  // relative to the drive, "" for none
    const char* bytes;
    const char* out;
  };
  drive_.Write("WINDOWS/RLE/rle.zip", "zip");
  for (const Case& c : {
           Case{"lister -v \\WINDOWS\\RLE\\rle.zip > temp.$$$", "TEMP.$$$",
                "listing of -v\n", ""},
           Case{"echo one>x.txt", "X.TXT", "one\r\n", ""},
           // The blanks before a redirection stay in the text.
           Case{"echo two >> X.TXT", "X.TXT", "one\r\ntwo \r\n", ""},
           Case{"echo three > windows\\x.txt > \\WINDOWS\\RLE\\Y", "WINDOWS/RLE/Y",
                "three  \r\n", ""},
           Case{"echo hidden > nul", "", "", ""},
           Case{"type x.txt | record", "", "", "record output\n"},
           Case{"record < x.txt > nul", "", "", ""}}) {
    const RunResult r = Kvcmd(c.text);
    EXPECT_EQ(r.exit_code, 0) << c.text;
    EXPECT_EQ(r.out, c.out) << c.text;
    if (*c.file) {
      EXPECT_EQ(drive_.Read(c.file), c.bytes) << c.text;
    }
  }
  EXPECT_EQ(tools_.Read("RECORD.EXE.stdin"), "one\r\ntwo \r\n");
  EXPECT_EQ(drive_.Files(), (std::vector<std::string>{
                                "TEMP.$$$", "WINDOWS/RLE/Y", "WINDOWS/RLE/rle.zip",
                                "X.TXT"}));
}

TEST_F(InterpreterTest, ExitStatusIsTheLastProgramsOrZero) {
  EXPECT_EQ(Kvcmd("record", {{"KVCMD_TEST_STATUS", "3"}}).exit_code, 3);
  EXPECT_EQ(Kvcmd("record | echo x", {{"KVCMD_TEST_STATUS", "3"}}).exit_code, 3);
  EXPECT_EQ(Kvcmd("copy nosuch x").exit_code, 0);
  EXPECT_EQ(Kvcmd("rem").exit_code, 0);
}

TEST_F(InterpreterTest, SummaryCanBeHiddenButNotTheError) {
  drive_.Write("WINDOWS/SYSTEM/WIN.CNF", "loader");
  const RunResult r = Kvcmd("copy \\WINDOWS\\win.com \\WINDOWS\\wincom.sav > nul");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "File not found - \\WINDOWS\\win.com ($C/WINDOWS/WIN.COM)\r\n");
  drive_.Write("WINDOWS/WIN.COM", "MZ");
  const RunResult ok = Kvcmd("copy \\WINDOWS\\win.com \\WINDOWS\\wincom.sav");
  EXPECT_EQ(ok.out, "        1 file(s) copied\r\n");
  EXPECT_EQ(drive_.Read("WINDOWS/WINCOM.SAV"), "MZ");
}

// Nothing runs and no output file is made when a command is not found or
// the line is broken.
TEST_F(InterpreterTest, RefusedLinesRunNothingAndCreateNothing) {
  struct Case {
    const char* text;
    const char* err;
  };
  for (const Case& c : {Case{"nosuch > OUT.TXT", "Bad command or file name\r\n"},
                        Case{"ECHO x | nosuch > OUT.TXT", "Bad command or file name\r\n"},
                        Case{"RECORD -Z X\\RLE | nosuch > OUT.TXT",
                             "Bad command or file name\r\n"},
                        Case{"record < MISSING > OUT.TXT", "File not found - MISSING ($C/MISSING)\r\n"},
                        Case{"ECHO x |", "Syntax error\r\n"},
                        Case{"ECHO x | | record > OUT.TXT", "Syntax error\r\n"},
                        Case{"ECHO x >", "Syntax error\r\n"},
                        Case{"ECHO x > NOSUCH\\OUT.TXT", "Path not found - NOSUCH\\OUT.TXT ($C/NOSUCH/OUT.TXT)\r\n"}}) {
    const RunResult r = Kvcmd(c.text);
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_EQ(r.err, c.err) << c.text;
    EXPECT_EQ(r.out, "") << c.text;
  }
  EXPECT_EQ(drive_.Files(), std::vector<std::string>{});
  EXPECT_FALSE(tools_.Exists("RECORD.EXE.args"));
}

TEST_F(InterpreterTest, ProgramPlantedInTheCurrentFolderDoesNotRun) {
  AddProgram(drive_, "lister", "touch planted-ran\n");
  AddProgram(drive_, "FORMAT.COM", "touch planted-ran\n");
  // An empty PATH entry would mean the current folder to a shell.
  const RunResult absent = Kvcmd("format c:", {{"PATH", "::" + tools_.root() + ":"}});
  EXPECT_EQ(absent.err, "Bad command or file name\r\n");
  const RunResult shadowed = Kvcmd("lister x");
  EXPECT_EQ(shadowed.out, "listing of x\n");
  EXPECT_EQ(shadowed.err, "complaint\n");
  EXPECT_FALSE(drive_.Exists("planted-ran"));
}

// A pipe, a socket, a folder or a device under a file's name is refused at
// once, as DOS has no such files: a pipe without a peer would otherwise hold
// the open for ever, and /dev/zero would never end a COPY or a TYPE.
TEST_F(InterpreterTest, EntriesThatAreNoFilesAreRefusedWithoutWaiting) {
  struct Case {
    const char* text;
    const char* err;
  };
  drive_.Write("A", "a");
  ASSERT_EQ(::mkfifo(drive_.Path("PIPE.RLE").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", drive_.Path("ZERO.RLE").c_str()), 0);
  drive_.Write("DIR/X", "x");
  for (const Case& c :
       {Case{"COPY /B A+PIPE.RLE WIN.COM", "Read PIPE.RLE ($C/PIPE.RLE): Path/File access error\r\n"},
        Case{"COPY ZERO.RLE WIN.COM", "Read ZERO.RLE ($C/ZERO.RLE): Path/File access error\r\n"},
        Case{"COPY DIR WIN.COM", "Read DIR ($C/DIR): Path/File access error\r\n"},
        Case{"TYPE PIPE.RLE", "Read PIPE.RLE ($C/PIPE.RLE): Path/File access error\r\n"},
        Case{"TYPE ZERO.RLE", "Read ZERO.RLE ($C/ZERO.RLE): Path/File access error\r\n"},
        Case{"ECHO x > PIPE.RLE", "Create PIPE.RLE ($C/PIPE.RLE): Path/File access error\r\n"},
        Case{"ECHO x > ZERO.RLE", "Create ZERO.RLE ($C/ZERO.RLE): Path/File access error\r\n"},
        Case{"record < PIPE.RLE", "Read PIPE.RLE ($C/PIPE.RLE): Path/File access error\r\n"},
        Case{"record < ZERO.RLE", "Read ZERO.RLE ($C/ZERO.RLE): Path/File access error\r\n"}}) {
    const RunResult r = Kvcmd(c.text);
    EXPECT_EQ(r.err, c.err) << c.text;
  }
  EXPECT_EQ(drive_.Files(), (std::vector<std::string>{"A", "DIR/X", "PIPE.RLE", "ZERO.RLE"}));
  EXPECT_FALSE(tools_.Exists("RECORD.EXE.args"));
}

// A file with no write bit is read-only for root too; through a dangling
// link a new file would appear wherever it points. A link to a file that
// exists is followed.
TEST_F(InterpreterTest, ReadOnlyFilesAndDanglingLinksAreNotWritten) {
  struct Case {
    const char* text;
    const char* err;
  };
  TempDrive outside;
  outside.Write("TARGET", "old");
  drive_.Write("B.RLE", "picture");
  drive_.Write("LOCKED.TXT", "keep");
  ASSERT_EQ(::chmod(drive_.Path("LOCKED.TXT").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(outside.Path("GONE").c_str(), drive_.Path("DANGLING").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path("TARGET").c_str(), drive_.Path("LINKED").c_str()), 0);
  for (const Case& c :
       {Case{"ECHO x > LOCKED.TXT", "Create LOCKED.TXT ($C/LOCKED.TXT): Path/File access error\r\n"},
        Case{"ECHO x >> LOCKED.TXT", "Create LOCKED.TXT ($C/LOCKED.TXT): Path/File access error\r\n"},
        Case{"ECHO x > DANGLING", "Create DANGLING ($C/DANGLING): Path/File access error\r\n"},
        Case{"COPY B.RLE DANGLING > NUL", "Create DANGLING ($C/DANGLING): Path/File access error\r\n"},
        Case{"DEL LOCKED.TXT", "Delete LOCKED.TXT ($C/LOCKED.TXT): Path/File access error\r\n"},
        Case{"ECHO new> LINKED", ""}}) {
    const RunResult r = Kvcmd(c.text);
    EXPECT_EQ(r.err, c.err) << c.text;
  }
  EXPECT_EQ(drive_.Read("LOCKED.TXT"), "keep");
  EXPECT_EQ(outside.Files(), std::vector<std::string>{"TARGET"});
  EXPECT_EQ(outside.Read("TARGET"), "new\r\n");
}

// A line that deletes a link to a folder it went through finds no folder
// there afterwards, as DOS finds none: "Path not found", not a missing
// file in a folder still there.
TEST_F(InterpreterTest, AFolderLinkTheLineDeletesIsLookedUpAgain) {
  drive_.Write("real/A.TXT", "a");
  ASSERT_EQ(::symlink(drive_.Path("real").c_str(), drive_.Path("SUB").c_str()), 0);
  const RunResult r = Kvcmd("TYPE \\SUB\\A.TXT | DEL \\SUB | TYPE \\SUB\\A.TXT");
  EXPECT_NE(r.err.find("Path not found"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("File not found"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(drive_.Path("SUB")));
  EXPECT_EQ(drive_.Read("real/A.TXT"), "a");
}

// A program of the line that renames folders has ended before the next
// element looks: that one finds the folders as they are now (the new SUB
// spelt otherwise).
TEST_F(InterpreterTest, TheElementAfterAProgramSeesTheFoldersItLeft) {
  AddProgram(tools_, "swap", "mv SUB OLD && mv next sub\n");
  drive_.Write("SUB/A.TXT", "first");
  drive_.Write("next/A.TXT", "second");
  const RunResult r = Kvcmd("TYPE \\SUB\\A.TXT | SWAP | TYPE \\SUB\\A.TXT");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "second");
}

// Past the file-size limit a write fails, said as what it is: no death by
// SIGXFSZ with the temporary file left half written.
TEST_F(InterpreterTest, CopyPastTheFileSizeLimitFailsAndLeavesNoTemporary) {
  drive_.Write("BIG.RLE", std::string(100000, 'p'));
  drive_.Write("WIN.COM", "OLD");
  testing::RunOptions options;
  options.cwd = drive_.root();
  options.unset = {"DOSDRIVE_C"};
  const RunResult r = testing::Run(
      {"/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" /C 'COPY /B BIG.RLE WIN.COM'",
       testing::Program("kvcmd")},
      options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(testing::WithDriveAs$C(r.err, drive_.root()),
            "Write WIN.COM ($C/WIN.COM): Device I/O error (file too large)\r\n");
  EXPECT_EQ(drive_.Read("WIN.COM"), "OLD");
  EXPECT_EQ(drive_.Files(), (std::vector<std::string>{"BIG.RLE", "WIN.COM"}));
}

// The interpreter ignores SIGPIPE and SIGXFSZ for its own writes; a program
// it starts gets both back at their defaults, whether it runs inside a pipe
// or the interpreter becomes it as the last of the line.
TEST_F(InterpreterTest, ProgramsGetSigpipeAndSigxfszAtTheirDefaults) {
  AddProgram(tools_, "SIGS", "grep '^SigIgn:' /proc/$$/status > \"$0.$1\"\n");
  for (const char* text : {"SIGS LAST", "SIGS FIRST | RECORD > NUL"}) {
    const RunResult r = Kvcmd(text);
    EXPECT_EQ(r.exit_code, 0) << text;
  }
  for (const char* where : {"LAST", "FIRST"}) {
    const std::string line = tools_.Read(std::string("SIGS.") + where);
    ASSERT_TRUE(line.starts_with("SigIgn:")) << where;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ((ignored >> (SIGPIPE - 1)) & 1, 0u) << where;
    EXPECT_EQ((ignored >> (SIGXFSZ - 1)) & 1, 0u) << where;
  }
}

// The archive tools live in the interpreter's own executable. One that
// PATH leads to runs inside the interpreter only when it is that very
// file. The interpreter here is a copy under a name of the user's, with
// pkzip-add beside it; a pkzip that is another copy must be started, and
// then looks for pkzip-add beside itself, where there is none.
TEST_F(InterpreterTest, HeldToolsRunInsideOnlyWhenPathLeadsToTheSameFile) {
  namespace fs = std::filesystem;
  const TempDrive own;
  const fs::path interpreter = own.Path("command.com");
  fs::copy_file(testing::Program("kvcmd"), interpreter);
  fs::create_symlink(testing::Program("pkzip-add"), own.Path("pkzip-add"));
  drive_.Write("A.RLE", "a");
  const fs::path tool = tools_.Path("pkzip");
  const struct {
    const char* how;
    void (*make)(const fs::path& interpreter, const fs::path& tool);
    int status;
    std::string err;
  } cases[] = {
      {"link", [](const fs::path& i, const fs::path& t) { fs::create_symlink(i, t); }, 0, ""},
      {"copy", [](const fs::path& i, const fs::path& t) { fs::copy_file(i, t); }, 1,
       "PKZIP: starting " + tools_.Path("pkzip-add") + ": File not found\n"},
  };
  testing::RunOptions options;
  options.cwd = drive_.root();
  options.env = {{"PATH", tools_.root() + ":/usr/bin:/bin"}};
  options.unset = {"DOSDRIVE_C"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(tool);
    c.make(interpreter, tool);
    const RunResult r = testing::Run({interpreter, "/C", "PKZIP -A NEW A.RLE"}, options);
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(drive_.Exists("NEW.ZIP"), c.status == 0);
    fs::remove(drive_.Path("NEW.ZIP"));
  }
}

// Started under a name that is none of the archive tools', as a COMSPEC
// link of the user's may be, it is the interpreter.
TEST_F(InterpreterTest, TheNameItIsStartedUnderPicksTheProgram) {
  for (const char* name : {"pkunzip", "command.com"}) {
    ASSERT_EQ(::symlink(testing::Program("kvcmd").c_str(), tools_.Path(name).c_str()), 0);
  }
  testing::RunOptions options;
  options.cwd = drive_.root();
  options.unset = {"DOSDRIVE_C"};
  const RunResult tool = testing::Run({tools_.Path("pkunzip"), "/C", "ECHO hi"}, options);
  EXPECT_NE(tool.err.find("PKUNZIP"), std::string::npos) << tool.err;
  const RunResult interpreter =
      testing::Run({tools_.Path("command.com"), "/C", "ECHO hi"}, options);
  EXPECT_EQ(interpreter.exit_code, 0);
  EXPECT_EQ(interpreter.out, "hi\r\n");
}

// Odd lines are refused or carried out, never a crash or a hang, and
// they leave the drive as it was.
TEST_F(InterpreterTest, BadInputNeitherCrashesNorWrites) {
  drive_.Write("A", "a");
  for (const std::string& text :
       {std::string("<"), std::string(">>>"), std::string("| |"), std::string("<<x"),
        std::string("COPY + +"), std::string("COPY A+"), std::string("COPY /B /A"),
        std::string("COPY A:B C"), std::string("COPY A \"C\""), std::string("TYPE"),
        std::string("TYPE *.*"), std::string("DEL"), std::string("DEL ..\\A"),
        std::string("COPY A ..\\..\\B"), std::string("ECHO \x01\xff\x1a"),
        std::string("TYPE A B C"), std::string(100000, 'x'),
        std::string(50000, '|'), "ECHO " + std::string(100000, '>'),
        std::string("\t"), std::string("/"), std::string("."), std::string(".."),
        std::string("ECHO.|ECHO.|ECHO."), std::string("record.exe.exe")}) {
    const RunResult r = Kvcmd(text);
    EXPECT_LT(r.exit_code, 128) << text.substr(0, 40);
  }
  EXPECT_EQ(drive_.Files(), std::vector<std::string>{"A"});
  EXPECT_FALSE(tools_.Exists("RECORD.EXE.args"));
}

// Started by hand, with a PATH that does not name the build or install
// folder, it still finds the archive tools beside itself.
TEST(KvcmdStartTest, FindsTheProjectsProgramsWithoutPathNamingThem) {
  const TempDrive drive;
  testing::RunOptions options;
  options.cwd = drive.root();
  options.unset = {"DOSDRIVE_C", "COMSPEC"};
  const RunResult r =
      testing::Run({testing::Program("kvcmd"), "/C", "pkunzip -v NOSUCH"}, options);
  EXPECT_NE(r.err.find("PKUNZIP"), std::string::npos) << r.err;
  EXPECT_EQ(drive.Files(), std::vector<std::string>{});
}

TEST(KvcmdUsageTest, WithoutSlashCItSaysHowToUseIt) {
  const RunResult r = testing::Run({testing::Program("kvcmd"), "echo", "x"}, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/C"), std::string::npos);
}

}  // namespace
}  // namespace kavrin
