#include "platform/command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"

namespace kavrin {
namespace {

// One log for both sides shows whether the console was flushed before the
// interpreter started.
class Log {
 public:
  std::vector<std::string> events;
};

class LoggingConsole : public Console {
 public:
  explicit LoggingConsole(Log& log) : log_(log) {}
  void Write(const Text&) override { log_.events.push_back("write"); }
  void SetColour(int, int) override {}
  void Flush() override { log_.events.push_back("flush"); }

 private:
  Log& log_;
};

class LoggingRunner : public CommandRunner {
 public:
  explicit LoggingRunner(Log& log) : log_(log) {}
  void Start(const Text& text) override { log_.events.push_back("run " + text); }

 private:
  Log& log_;
};

TEST(RunCommandTest, FlushesTheConsoleBeforeTheCommand) {
  Log log;
  LoggingConsole console(log);
  LoggingRunner runner(log);
  console.Write("banner");
  RunCommand("copy a b > nul", console, runner);
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"write", "flush", "run copy a b > nul"}));
}

TEST(RunCommandTest, TextOverTheLimitFailsWithFiveAndRunsNothing) {
  Log log;
  LoggingConsole console(log);
  LoggingRunner runner(log);
  try {
    RunCommand(std::string(125, 'x'), console, runner);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace kavrin
