#include "platform/startup.h"


#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace kavrin {
namespace {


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
}

}  // namespace
}  // namespace kavrin
