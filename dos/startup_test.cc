#include "dos/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/in_child.h"
#include "testing/temp_folder.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

std::optional<std::string> Comspec(std::vector<const char*> entries) {
  entries.push_back(nullptr);
  return FindComspec(const_cast<char* const*>(entries.data()));
}

TEST(FindComspecTest, FirstEntryBeginningExactlyWithComspecWins) {
  EXPECT_EQ(Comspec({"PATH=/bin", "COMSPEC=/a", "COMSPEC=/b"}), "/a");
  EXPECT_EQ(Comspec({"COMSPECX=/x", "comspec=/y", " COMSPEC=/z"}), std::nullopt);
  EXPECT_EQ(Comspec({"COMSPEC=", "COMSPEC=/b"}), "");
  EXPECT_EQ(Comspec({}), std::nullopt);
}

TEST(ExecutableFolderTest, IsTheFolderOfTheRunningFileLinksResolved) {
  EXPECT_EQ(ExecutableFolder(),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

struct FolderCase {
  const char* exe_dir;
  const char* libexec;
  std::set<std::string> with_interpreter;
  const char* expected;
};

TEST(ChooseProgramFolderTest, OwnFolderWhenItHoldsTheInterpreterElseLibexec) {
  const FolderCase cases[] = {
      {"/src/build/bin", "libexec/kavrin", {"/src/build/bin"}, "/src/build/bin"},
      {"/usr/local/bin", "libexec/kavrin", {"/usr/local/libexec/kavrin"},
       "/usr/local/libexec/kavrin"},
      {"/usr/bin", "libexec/kavrin", {}, "/usr/libexec/kavrin"},
      {"/opt/k/bin", "/usr/lib/kavrin", {}, "/usr/lib/kavrin"},
      // Unknown (no /proc): no folder, rather than one relative to wherever
      // the program runs, where a planted kvcmd could be waiting.
      {"", "libexec/kavrin", {"", "."}, ""},
      {"", "/usr/lib/kavrin", {}, ""},
  };
  for (const FolderCase& c : cases) {
    const auto holds = [&](const std::string& folder) {
      return c.with_interpreter.count(folder) > 0;
    };
    EXPECT_EQ(ChooseProgramFolder(c.exe_dir, c.libexec, holds), c.expected)
        << c.exe_dir;
  }
}

struct PathCase {
  std::optional<std::string> path;
  const char* expected;
};

TEST(PathWithFolderFirstTest, FolderInFrontAndNowhereElse) {
  const PathCase cases[] = {
      {std::nullopt, "/k"},
      {"", "/k"},
      {"/usr/bin:/bin", "/k:/usr/bin:/bin"},
      {"/k:/usr/bin", "/k:/usr/bin"},
      {"/usr/bin:/k:/bin:/k", "/k:/usr/bin:/bin"},
      {"/usr/bin::/bin:", "/k:/usr/bin::/bin:"},  // empty entries mean "."
      {"/k/sub:/kk", "/k:/k/sub:/kk"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(PathWithFolderFirst(c.path, "/k"), c.expected)
        << c.path.value_or("(unset)");
  }
}

// Environment and signal changes stay in a child process.
TEST(StartProgramTest, SetsComspecOnlyWhenMissingAndIgnoresSigint) {
  EXPECT_EXIT(
      {
        unsetenv("COMSPEC");
        setenv("PATH", "/bin", 1);
        signal(SIGINT, SIG_DFL);
        const ProgramStart start = StartProgram(true);
        const std::string folder = start.program_folder;
        const bool ok = !start.sigint_ignored_at_start && SigintIgnored() &&
                        std::string(getenv("COMSPEC")) == folder + "/kvcmd" &&
                        std::string(getenv("PATH")) == folder + ":/bin";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("COMSPEC", "C:\\OTHER.COM", 1);
        signal(SIGINT, SIG_IGN);
        const ProgramStart start = StartProgram(false);
        const bool ok = start.sigint_ignored_at_start &&
                        std::string(getenv("COMSPEC")) == "C:\\OTHER.COM";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        unsetenv("COMSPEC");
        setenv("PATH", "/bin", 1);
        PrepareEnvironment("");
        std::exit(getenv("COMSPEC") == nullptr && std::string(getenv("PATH")) == "/bin" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A program that ignores the break key from its first instruction on keeps
// what it found then for the programs it starts.
TEST(StartProgramTest, SigintIgnoredFirstKeepsTheSettingFoundAtTheStart) {
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored);
    EXPECT_EXIT(
        {
          signal(SIGINT, ignored ? SIG_IGN : SIG_DFL);
          const bool found = IgnoreSigintNow();
          const bool ignored_now = SigintIgnored();
          const ProgramStart start = StartProgramWithSigintIgnored(found);
          const bool ok = found == ignored && ignored_now && SigintIgnored() &&
                          start.sigint_ignored_at_start == ignored;
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Started with its standard descriptors closed, a program must not let the
// next file it opens become its console; and a reader that went away must
// show as a failed write, not end the program.
TEST(StartProgramTest, FillsClosedStandardDescriptorsAndIgnoresSigpipe) {
  // All three closed, or only the one in the middle: an open one stays as it is.
  for (const unsigned closed : {0b111u, 0b010u}) {
    const int code = InChild([closed] {
      const auto target = [](int fd) {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
      };
      // Something other than the null device stands at the open ones.
      int pipe_fds[2];
      if (pipe(pipe_fds) != 0) return 4;
      for (int fd = 0; fd < 3; ++fd) {
        if (closed & (1u << fd)) close(fd);
        else dup2(pipe_fds[fd == 0 ? 0 : 1], fd);
      }
      signal(SIGPIPE, SIG_DFL);
      StartProgram(false);
      for (int fd = 0; fd < 3; ++fd) {
        if ((target(fd) == "/dev/null") != ((closed & (1u << fd)) != 0)) return 10 + fd;
      }
      if (open("/dev/null", O_RDONLY) < 3) return 2;
      struct sigaction pipe_action;
      sigaction(SIGPIPE, nullptr, &pipe_action);
      return pipe_action.sa_handler == SIG_IGN ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << closed;
  }
}

struct LayoutCase {
  std::string program;      // where the program lies, below the tree
  std::string interpreter;  // where kvcmd lies
  std::string folder;       // the folder expected
};

// The real /proc/self/exe of a program copied into each layout: the build
// tree (all in one folder) and an installed tree (interpreter in libexec).
TEST(StartProgramTest, FindsTheProgramsInTheBuildAndTheInstalledLayout) {
  namespace fs = std::filesystem;
  const std::string libexec = KAVRIN_LIBEXEC_REL;
  const LayoutCase cases[] = {
      {"bin/platform_probe", "bin/kvcmd", "bin"},
      {"usr/bin/platform_probe", "usr/" + libexec + "/kvcmd", "usr/" + libexec},
  };
  const TempFolder temp;
  const fs::path tree = fs::canonical(temp.path());
  for (const LayoutCase& c : cases) {
    if (libexec.starts_with("/") && c.folder != "bin") continue;
    const fs::path program = tree / c.program;
    const fs::path interpreter = tree / c.interpreter;
    fs::create_directories(program.parent_path());
    fs::create_directories(interpreter.parent_path());
    fs::copy_file(fs::path(KAVRIN_BIN_DIR) / "platform_probe", program);
    std::ofstream(interpreter) << "#!/bin/sh\n";
    fs::permissions(interpreter, fs::perms::owner_all);
    const std::string folder = (tree / c.folder).string();
    EXPECT_EQ(testing::Shell(".", "env -u COMSPEC PATH=/usr/bin:/bin " + program.string() +
                                      " startup")
                  .out,
              "folder=" + folder + "\nCOMSPEC=" + folder + "/kvcmd\nPATH=" + folder +
                  ":/usr/bin:/bin\n")
        << c.program;
  }
}

}  // namespace
}  // namespace kavrin
