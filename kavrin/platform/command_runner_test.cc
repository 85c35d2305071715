/*
 * Checks what surrounds a command: the flush before it, the length limit, and which endings count
 * as failures. The fake runner records each command line, so the tests can also tell that nothing
 * was started.
 */
#include "kavrin/platform/command_runner.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "testing/fake_command_runner.h"
#include "testing/fake_console.h"

namespace kavrin {
namespace {

TEST(RunCommandTest, FlushesTheConsoleBeforeTheCommand) {
  FakeConsole console;
  FakeCommandRunner runner;
  // Starts at -1 so that a handler that never ran cannot be mistaken for a start with no flush.
  int flushes_at_start = -1;
  runner.On("", [&](const Text&) { flushes_at_start = console.flush_count(); });
  console.Write("banner");
  RunCommand("copy a b > nul", console, runner);
  EXPECT_EQ(flushes_at_start, 1);
  EXPECT_EQ(runner.commands(), std::vector<Text>{"copy a b > nul"});
}

TEST(RunCommandTest, TextOverTheLimitFailsWithFiveAndRunsNothing) {
  FakeConsole console;
  FakeCommandRunner runner;
  try {
    RunCommand(std::string(125, 'x'), console, runner);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_TRUE(runner.commands().empty());
  // Exactly 124 characters must still run; only the 125 above are refused.
  RunCommand(std::string(124, 'x'), console, runner);
  EXPECT_EQ(runner.commands().size(), 1u);
}

TEST(RunCommandTest, ACommandEndedBySignalIsInterruptedWithFive) {
  FakeConsole console;
  FakeCommandRunner runner;
  runner.EndBySignal("PKUNZIP", SIGINT);
  try {
    RunCommand("PKUNZIP RLE B.RLE > nul", console, runner);
    // Catches the derived type on purpose: a plain DosError with the same code 5 would escape and
    // fail the test.
    FAIL() << "no error";
  } catch (const CommandInterrupted& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.signal(), SIGINT);
  }
  // Whatever status it exited with, a command that exits is no failure.
  RunCommand("ECHO B.RLE | PKZIP -Z RLE > nul", console, runner);
  // The interrupted command is counted as well, since it had been started.
  EXPECT_EQ(runner.commands().size(), 2u);
}

}  // namespace
}  // namespace kavrin
