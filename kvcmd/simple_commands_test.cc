#include "kvcmd/simple_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/command_test_drive.h"

namespace kavrin {
namespace {

TEST(EchoTest, WritesTheTextAfterOneSeparatorWithCrLf) {
  struct Case {
    const char* tail;
    const char* out;
  };
  CommandTestDrive c;
  for (const Case& e : {Case{" B.RLE ", "B.RLE \r\n"},  // before a pipe
                        Case{".", "\r\n"},
                        Case{".text", "text\r\n"},
                        Case{"  two", " two\r\n"},
                        Case{"\ttab", "tab\r\n"},
                        Case{"", "ECHO is on\r\n"},
                        Case{"   ", "ECHO is on\r\n"},
                        Case{" off", ""},
                        Case{" ON ", ""},
                        Case{".OFF", "OFF\r\n"},
                        Case{" OFF now", "OFF now\r\n"}}) {
    c.Run(RunEcho, e.tail);
    EXPECT_EQ(c.out(), e.out) << '"' << e.tail << '"';
    EXPECT_EQ(c.err(), "");
  }
}

TEST(TypeTest, WritesTheFileUpToItsFirstCtrlZ) {
  CommandTestDrive c;
  c.drive().Write("SUB/readme.txt", "line 1\r\nline 2\r\n\x1Ajunk");
  c.Run(RunType, " sub\\README.TXT");
  EXPECT_EQ(c.out(), "line 1\r\nline 2\r\n");
  EXPECT_EQ(c.err(), "");
  c.Run(RunType, " nul");
  EXPECT_EQ(c.out(), "");
  EXPECT_EQ(c.err(), "");
}

TEST(DelTest, DeletesOneFileWhateverItsHostCase) {
  CommandTestDrive c;
  c.drive().Write("b.rle", "picture");
  c.drive().Write("KEEP", "x");
  c.Run(RunDel, " B.RLE");
  EXPECT_EQ(c.err(), "");
  EXPECT_EQ(c.drive().Files(), std::vector<std::string>{"KEEP"});
}

// Every refusal goes to standard error and leaves the drive as it was.
TEST(SimpleCommandsTest, RefusalsNameTheFile) {
  struct Case {
    BuiltinRun command;
    const char* tail;
    const char* err;
  };
  CommandTestDrive c;
  c.drive().Write("SUB/KEEP", "x");
  c.drive().Write("SUB/LOCKED", "x");
  ASSERT_EQ(::chmod(c.drive().Path("SUB/LOCKED").c_str(), 0444), 0);  // root too
  for (const Case& e : {Case{RunType, " MISSING.TXT", "File not found - MISSING.TXT ($C/MISSING.TXT)\r\n"},
                        Case{RunType, " NOSUCH\\A.TXT", "Path not found - NOSUCH\\A.TXT ($C/NOSUCH/A.TXT)\r\n"},
                        Case{RunType, "", "Required parameter missing\r\n"},
                        Case{RunType, " a b", "Too many parameters - b\r\n"},
                        Case{RunDel, " B.RLE", "File not found - B.RLE ($C/B.RLE)\r\n"},
                        Case{RunDel, " SUB", "Delete SUB ($C/SUB): Path/File access error\r\n"},
                        Case{RunDel, " *.*", "Delete *.*: Bad file name\r\n"},
                        Case{RunDel, " SUB\\LOCKED", "Delete SUB\\LOCKED ($C/SUB/LOCKED): Path/File access error\r\n"},
                        Case{RunDel, " NUL", ""}}) {
    c.Run(e.command, e.tail);
    EXPECT_EQ(c.err(), e.err) << e.tail;
    EXPECT_EQ(c.out(), "") << e.tail;
  }
  EXPECT_EQ(c.drive().Files(), (std::vector<std::string>{"SUB/KEEP", "SUB/LOCKED"}));
}

}  // namespace
}  // namespace kavrin
