#include "kavrin/platform/host_command_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "testing/fake_console.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// Stands in for the interpreter: records its argument count, $0 and each
// argument in brackets, and its own ignored-signal mask, then fails.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "{\n"
    "  echo \"$#\"\n"
    "  for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "  grep '^SigIgn:' /proc/$$/status\n"
    "} >> \"$RECORD\"\n"
    "exit 3\n";

class HostCommandRunnerTest : public ::testing::Test {
 protected:
  HostCommandRunnerTest() {
    record_ = dir_ / "record.txt";
    drives_.Map('C', dir_.string());
    fs_.emplace(drives_);
  }

  fs::path WriteFile(const std::string& name, const std::string& body,
                     fs::perms perms = fs::perms::owner_all) {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << body;
    fs::permissions(path, perms);
    return path;
  }

  // The environment block of the runner: COMSPEC (when given) and RECORD.
  HostCommandRunner Runner(std::optional<std::string> comspec,
                           bool sigint_ignored_at_start = false) {
    env_strings_ = {"RECORD=" + record_.string(), "PATH=/usr/bin:/bin"};
    if (comspec) env_strings_.push_back("COMSPEC=" + *comspec);
    env_.clear();
    for (std::string& entry : env_strings_) env_.push_back(entry.data());
    env_.push_back(nullptr);
    return HostCommandRunner(env_.data(), *fs_, sigint_ignored_at_start);
  }

  std::vector<std::string> RecordLines() const {
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  uint16_t StartFails(HostCommandRunner runner) {
    try {
      runner.Start("echo hi");
    } catch (const DosError& e) {
      return e.code();
    }
    return 0;
  }

  TempFolder temp_;
  fs::path dir_{temp_.path()};
  fs::path record_;
  DriveMap drives_;
  std::optional<DosFileSystem> fs_;
  std::vector<std::string> env_strings_;
  std::vector<char*> env_;
};

TEST_F(HostCommandRunnerTest, PassesSlashCAndTheTextAsTwoArguments) {
  const fs::path shell = WriteFile("shell.sh", kRecorder);
  Runner(shell.string()).Start("copy a b > nul");  // exit 3 is not read
  const std::vector<std::string> lines = RecordLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2");
  EXPECT_EQ(lines[1], "[" + shell.string() + "]");
  EXPECT_EQ(lines[2], "[/C]");
  EXPECT_EQ(lines[3], "[copy a b > nul]");
}

// A folder the command renames is looked up again after it.
TEST_F(HostCommandRunnerTest, FoldersAreLookedUpAfreshOnceACommandHasRun) {
  WriteFile("A/F.TXT", "");
  WriteFile("renamer.sh", "#!/bin/sh\nd=$(dirname \"$RECORD\")\nmv \"$d/A\" \"$d/a\"\n");
  fs_->RememberFolders();
  EXPECT_EQ(fs_->FindExisting("\\A\\F.TXT"), (dir_ / "A/F.TXT").string());
  Runner((dir_ / "renamer.sh").string()).Start("rename");
  EXPECT_EQ(fs_->FindExisting("\\A\\F.TXT"), (dir_ / "a/F.TXT").string());
}

TEST_F(HostCommandRunnerTest, CommandOfTheLimitRunsOneOverRunsNothing) {
  FakeConsole console;
  HostCommandRunner runner = Runner(WriteFile("shell.sh", kRecorder).string());
  const std::string at_limit(124, 'x');
  RunCommand(at_limit, console, runner);
  EXPECT_EQ(RecordLines().at(3), "[" + at_limit + "]");
  try {
    RunCommand(at_limit + "x", console, runner);
    ADD_FAILURE() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_EQ(RecordLines().size(), 5u);  // still the one run
}

TEST_F(HostCommandRunnerTest, ComspecAsDosPathAndTheDefaultResolveThroughDrives) {
  WriteFile("tools/Shell.sh", kRecorder);
  WriteFile("command.com", kRecorder);
  Runner("C:\\TOOLS\\SHELL.SH").Start("one");
  Runner(std::nullopt).Start("two");
  const std::vector<std::string> lines = RecordLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "[" + (dir_ / "tools/Shell.sh").string() + "]");
  EXPECT_EQ(lines[3], "[one]");
  EXPECT_EQ(lines[6], "[" + (dir_ / "command.com").string() + "]");
  EXPECT_EQ(lines[8], "[two]");
}

// Whatever keeps the interpreter from starting is 5: memory is the only
// other answer.
TEST_F(HostCommandRunnerTest, InterpreterThatCannotStartGivesFive) {
  const fs::path plain = WriteFile("plain.txt", kRecorder, fs::perms::owner_read);
  const fs::path no_magic = WriteFile("nomagic", "\x01\x02garbage");
  fs::create_directories(dir_ / "folder");
  const std::optional<std::string> cases[] = {
      (dir_ / "missing").string(),  // host path to nothing
      "C:\\MISSING.EXE",            // DOS path to nothing
      "Q:\\SHELL.EXE",              // unmapped drive
      "",                           // empty value
      plain.string(),               // not executable
      no_magic.string(),            // executable, but no program
      (dir_ / "folder").string(),   // a folder
      std::nullopt,                 // no COMMAND.COM on C:
  };
  for (const std::optional<std::string>& comspec : cases) {
    EXPECT_EQ(StartFails(Runner(comspec)), 5) << comspec.value_or("(none)");
  }
  EXPECT_FALSE(fs::exists(record_));
}

// The program's own environment grows after the runner is made (setenv
// moves environ); the interpreter still gets the current one.
TEST_F(HostCommandRunnerTest, GivenEnvironItFollowsSetenv) {
  const fs::path shell = WriteFile("shell.sh", kRecorder);
  EXPECT_EXIT(
      {
        unsetenv("COMSPEC");
        HostCommandRunner runner(environ, *fs_, false);
        for (int i = 0; i < 500; ++i) {
          setenv(("KAVRIN_FILL_" + std::to_string(i)).c_str(), "x", 1);
        }
        setenv("COMSPEC", shell.c_str(), 1);
        setenv("RECORD", record_.c_str(), 1);
        runner.Start("moved");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(RecordLines().at(3), "[moved]");
}

// Only how the interpreter itself ended counts: the status it exits with,
// or that of a command inside it, is not read.
TEST_F(HostCommandRunnerTest, TellsWhetherTheInterpreterEndedBySignal) {
  const struct { const char* body; int signal; } cases[] = {
      {"exit 0", 0},
      {"exit 3", 0},
      {"sh -c 'kill -INT $$'; exit 0", 0},
      {"kill -INT $$", SIGINT},
      {"kill -TERM $$", SIGTERM},
      {"kill -KILL $$", SIGKILL},
  };
  for (const auto& c : cases) {
    const fs::path shell = WriteFile("shell.sh", std::string("#!/bin/sh\n") + c.body + "\n");
    EXPECT_EQ(Runner(shell.string()).Start("x").signal, c.signal) << c.body;
  }
}

// A tool that Ctrl-C left finishing its file after the interpreter died is
// part of the command: the next command must not start before it is done.
TEST_F(HostCommandRunnerTest, WaitsForWhatTheInterpreterLeftRunning) {
  const fs::path shell = WriteFile(
      "shell.sh", "#!/bin/sh\n( sleep 0.2; echo finished > \"$RECORD\" ) &\nexit 0\n");
  Runner(shell.string()).Start("x");
  EXPECT_EQ(RecordLines(), std::vector<std::string>{"finished"});
}

bool IgnoredIn(const std::vector<std::string>& record, int sig) {
  for (const std::string& line : record) {
    if (line.starts_with("SigIgn:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (sig - 1)) & 1;
    }
  }
  ADD_FAILURE() << "no SigIgn line";
  return false;
}

// The program itself ignores SIGINT while it runs; the interpreter gets the
// setting of the program's start, either way round. SIGPIPE, ignored by the
// program for its console, is the default again.
TEST_F(HostCommandRunnerTest, InterpreterGetsTheSigintSettingOfTheStart) {
  const fs::path shell = WriteFile("shell.sh", kRecorder);
  struct sigaction saved_int, saved_pipe;
  sigaction(SIGINT, nullptr, &saved_int);
  sigaction(SIGPIPE, nullptr, &saved_pipe);
  signal(SIGPIPE, SIG_IGN);
  for (bool at_start : {false, true}) {
    signal(SIGINT, at_start ? SIG_DFL : SIG_IGN);  // the opposite now
    fs::remove(record_);
    Runner(shell.string(), at_start).Start("x");
    EXPECT_EQ(IgnoredIn(RecordLines(), SIGINT), at_start);
    EXPECT_FALSE(IgnoredIn(RecordLines(), SIGPIPE));
  }
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGPIPE, &saved_pipe, nullptr);
}

}  // namespace
}  // namespace kavrin
