/*
 * Checks which bytes the console puts out for a given mode and colour, and when. The fixture hands
 * it an in-memory file in place of standard output and states the mode outright, so neither isatty
 * nor the locale has a say. The console buffers, so the tests flush, end a line on a terminal or
 * destroy the console before they expect bytes in the file. Refused writes are tried apart, on a
 * device that is always full.
 */
#include "kavrin/platform/host_console.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "dos/dos_error.h"

namespace kavrin {
namespace {

// The console writes into an in-memory file that the test reads back.
class HostConsoleTest : public ::testing::Test {
 protected:
  HostConsoleTest() : fd_(memfd_create("console", 0)) {}
  // The console never closes its descriptor, so the fixture does.
  ~HostConsoleTest() override { close(fd_); }

  std::unique_ptr<HostConsole> Make(bool terminal, bool utf8) {
    return std::make_unique<HostConsole>(fd_, ConsoleMode{terminal, utf8});
  }
  void Reset() {
    ftruncate(fd_, 0);
    // Truncating leaves the file offset where it was; without the seek the next write would land
    // there and leave NUL bytes before it.
    lseek(fd_, 0, SEEK_SET);
  }
  std::string Bytes() const {
    std::string all(1 << 16, '\0');
    // pread does not move the offset the console writes at, so a test can look midway and go on
    // writing.
    const ssize_t n = pread(fd_, all.data(), all.size(), 0);
    all.resize(n < 0 ? 0 : n);
    return all;
  }

  int fd_;
};

struct ModeCase {
  bool terminal;
  bool utf8;
  const char* expected;
};

TEST_F(HostConsoleTest, LineEndsAndCharacterSetFollowTheMode) {
  // Byte 0xC9 is a box corner in code page 437, U+2554, which takes three bytes in UTF-8; the bell
  // passes unchanged.
  const ModeCase cases[] = {
      {false, true, "\xE2\x95\x94 A\r\nB\a\r\n"},  // redirected, UTF-8 locale
      {false, false, "\xC9 A\r\nB\a\r\n"},         // redirected, other locale
      {true, true, "\xE2\x95\x94 A\nB\a\n"},       // terminal: the tty adds CR
      {true, false, "\xC9 A\nB\a\n"},
  };
  for (const ModeCase& c : cases) {
    Reset();
    auto console = Make(c.terminal, c.utf8);
    console->Write("\xC9 A\nB\a\n");
    console->Flush();
    EXPECT_EQ(Bytes(), c.expected) << c.terminal << c.utf8;
  }
}

TEST_F(HostConsoleTest, ColoursAreSgrInPcOrderOnlyOnATerminal) {
  const char* foreground_sgr[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                    "90", "94", "92", "96", "91", "95", "93", "97"};
  auto terminal = Make(true, true);
  for (int colour = 0; colour < 16; ++colour) {
    Reset();
    terminal->SetColour(colour, 1);
    terminal->Flush();
    // Foreground 9 gives 90 + 4 = 94, and background 1, PC blue, gives 40 + 4 = 44.
    EXPECT_EQ(Bytes(), std::string("\x1b[") + foreground_sgr[colour] + ";44m");
  }
  Reset();
  // Background 12 is bright red: 100 + 1 = 101.
  terminal->SetColour(7, 12);
  terminal->Flush();
  EXPECT_EQ(Bytes(), "\x1b[37;101m");

  Reset();
  // The terminal console is still alive; the colour reset it owes is written when the test ends,
  // after the last check.
  auto redirected = Make(false, true);
  redirected->SetColour(14, 1);
  redirected->Write("x");
  redirected->Flush();
  EXPECT_EQ(Bytes(), "x");
}

TEST_F(HostConsoleTest, ColourOutsideTheSixteenFailsWithFive) {
  auto console = Make(true, true);
  for (auto [fg, bg] : {std::pair{16, 0}, std::pair{-1, 0}, std::pair{7, 16}}) {
    try {
      console->SetColour(fg, bg);
      ADD_FAILURE() << fg << "," << bg;
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
}

TEST_F(HostConsoleTest, RedirectedOutputWaitsForFlushATerminalForTheLineEnd) {
  auto redirected = Make(false, false);
  redirected->Write("one\ntwo");
  EXPECT_EQ(Bytes(), "");
  redirected->Flush();
  EXPECT_EQ(Bytes(), "one\r\ntwo");

  Reset();
  auto terminal = Make(true, false);
  terminal->Write("three");
  EXPECT_EQ(Bytes(), "");
  terminal->Write("\n");
  EXPECT_EQ(Bytes(), "three\n");
}

TEST_F(HostConsoleTest, DestructionFlushesAndResetsColours) {
  // The temporary dies at the end of this statement, so its destructor has flushed before the
  // check.
  Make(true, false)->Write("plain");
  EXPECT_EQ(Bytes(), "plain");

  Reset();
  {
    auto console = Make(true, false);
    console->SetColour(15, 1);
    console->Write("banner");
  }
  EXPECT_EQ(Bytes(), "\x1b[97;44mbanner\x1b[0m");
}

// A console the host refuses is told once on the report descriptor, and
// the run is not stopped for it.
TEST(HostConsoleErrorTest, RefusedWritesAreToldOnceAndNeverThrow) {
  // /dev/full opens normally but fails every write with ENOSPC.
  const int full = open("/dev/full", O_WRONLY);
  const int report = memfd_create("report", 0);
  ASSERT_GE(full, 0);
  {
    HostConsole console(full, ConsoleMode{false, false}, report);
    console.Write("message\n");
    EXPECT_NO_THROW(console.Flush());
    console.Write("another\n");
    // The first failure marked the console lost, so this text is dropped and no second report is
    // written.
    EXPECT_NO_THROW(console.Flush());
  }
  std::string told(4096, '\0');
  told.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(report, told.data(), told.size(), 0))));
  EXPECT_EQ(told, "kavrin: cannot write to standard output (" + std::string(std::strerror(ENOSPC)) +
                      "); going on without it\n");
  close(report);
  close(full);
}

}  // namespace
}  // namespace kavrin
