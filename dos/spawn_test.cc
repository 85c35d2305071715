/*
 * Starts real programs through SpawnProgram and checks what they received: the signal masks and
 * group that a started cat prints from /proc, the error number of a failed exec, or bytes that
 * pass through a pipe. Checks that change signal settings or look for leftover children run inside
 * InChild, where each failed check returns its own number and 0 means success. The WaitForChild
 * test runs in the test process itself, so it puts the SIGALRM action back afterwards.
 */
#include "dos/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string>

#include "testing/in_child.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace kavrin {
namespace {

// Does nothing when called; the test needs an address it can later compare with the installed
// handler.
void OnSignal(int) {}

// The started program's /proc/self/status, as cat (which changes none of
// what is looked at) sees it.
std::string StatusOfStarted(const SpawnOptions& given) {
  int out[2];
  if (pipe(out) != 0) return "";
  SpawnOptions options = given;
  options.fds[1] = out[1];
  char cat[] = "/bin/cat", file[] = "/proc/self/status";
  char* argv[] = {cat, file, nullptr};
  pid_t pid;
  if (SpawnProgram(&pid, "/bin/cat", argv, environ, options) != 0) return "";
  // While this process holds a write end of the pipe, the read loop below would not see end of
  // file after cat has ended.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  return text;
}

// Takes the line that begins with the name and a colon, so "Pid" does not match "PPid:". The Sig
// masks are read as hexadecimal, the rest as decimal; stoull skips the tab before the number.
unsigned long long Field(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1), nullptr,
                                                           name.rfind("Sig", 0) == 0 ? 16 : 10);
  }
  // An empty status ends up here instead of throwing, which lets the caller look up a field before
  // it tests for empty text.
  return ~0ULL;
}

// Signal n is bit n - 1 of a mask: SIGINT is 2, so a mask of 0x2 holds it.
bool Has(unsigned long long set, int sig) { return (set >> (sig - 1)) & 1; }

struct SignalCase {
  bool sigint_default;
  bool own_process_group;
};

// The parent ignores SIGPIPE, SIGXFSZ, SIGINT and SIGTERM, catches SIGUSR1
// and blocks SIGUSR2: the child gets the first two (and SIGINT when asked)
// at their defaults, keeps SIGTERM ignored and SIGUSR2 blocked.
TEST(SpawnProgramTest, SignalsAndProcessGroupAsAsked) {
  const SignalCase cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sigint_default << c.own_process_group);
    EXPECT_EQ(InChild([&] {
                for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM}) signal(sig, SIG_IGN);
                signal(SIGUSR1, OnSignal);
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, SIGUSR2);
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
                SpawnOptions options;
                options.sigint_default = c.sigint_default;
                options.own_process_group = c.own_process_group;
                const std::string status = StatusOfStarted(options);
                const unsigned long long ignored = Field(status, "SigIgn");
                if (status.empty()) return 1;
                if (Has(ignored, SIGPIPE) || Has(ignored, SIGXFSZ)) return 2;
                // Equality is the failure here: SIGINT must be ignored exactly when its default
                // was not asked for.
                if (Has(ignored, SIGINT) == c.sigint_default || !Has(ignored, SIGTERM)) return 3;
                // Exec cannot keep a handler of the old program, so a caught signal falls back to
                // its default and appears in neither mask.
                if (Has(ignored, SIGUSR1) || Has(Field(status, "SigCgt"), SIGUSR1)) return 4;
                if (!Has(Field(status, "SigBlk"), SIGUSR2)) return 5;
                // The leader of a process group has its own process id as the group id.
                const bool own_group = Field(status, "NSpgid") == Field(status, "Pid");
                if (own_group != c.own_process_group) return 6;
                // Our own settings are as they were.
                struct sigaction now;
                sigaction(SIGPIPE, nullptr, &now);
                if (now.sa_handler != SIG_IGN) return 7;
                sigaction(SIGUSR1, nullptr, &now);
                return now.sa_handler == OnSignal ? 0 : 8;
              }),
              0);
  }
}

TEST(SpawnProgramTest, ExecErrorComesBackAndLeavesNoChild) {
  TempFolder folder;
  const std::string plain = folder.path() + "/plain";
  // Mode 0644 has no execute bit, so exec refuses this file with EACCES, even for root.
  close(open(plain.c_str(), O_CREAT | O_WRONLY, 0644));
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {{folder.path() + "/missing", ENOENT}, {plain, EACCES},
                        {folder.path(), EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(InChild([&] {
                char* argv[] = {const_cast<char*>(c.path.c_str()), nullptr};
                pid_t pid = -1;
                if (SpawnProgram(&pid, c.path.c_str(), argv, environ, {}) != c.error) return 1;
                // ECHILD says there is no child at all; 0 would mean one still running, and a
                // process id one that ended without being reaped.
                return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD ? 0 : 2;
              }),
              0);
  }
}

// A descriptor moved onto one already there; the child's standard input is
// the file, its output the pipe.
TEST(SpawnProgramTest, MovesDescriptorsIntoPlace) {
  TempFolder folder;
  const std::string input = folder.path() + "/in";
  {
    const int fd = open(input.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(write(fd, "ABC\n", 4), 4);
    close(fd);
  }
  const int in = open(input.c_str(), O_RDONLY);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  SpawnOptions options;
  options.fds[0] = in;
  options.fds[1] = out[1];
  char cat[] = "/bin/cat";
  char* argv[] = {cat, nullptr};
  pid_t pid;
  ASSERT_EQ(SpawnProgram(&pid, "/bin/cat", argv, environ, options), 0);
  // With this copy closed, a cat that fails without writing gives the read below an end of file
  // instead of a wait without end.
  close(out[1]);
  close(in);
  // The zeros end the four bytes read as a C string for the comparison.
  char buffer[16] = {};
  EXPECT_EQ(read(out[0], buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "ABC\n");
  close(out[0]);
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The wait goes on through a signal that interrupts it, and a process that
// is not a child gives nothing rather than a made-up status.
TEST(WaitForChildTest, WaitsThroughSignalsAndRefusesStrangers) {
  struct sigaction quiet {};
  // An empty handler rather than SIG_IGN, because an ignored signal would not interrupt the wait.
  quiet.sa_handler = [](int) {};
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGALRM, &quiet, &before), 0);  // no SA_RESTART: waitpid sees EINTR
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(200 * 1000);
    // _exit skips the exit handlers and the buffered output copied from the test process by fork.
    _exit(3);
  }
  // The alarm comes after 50 ms and the child ends after 200 ms, so the signal normally arrives in
  // the middle of the wait.
  ualarm(50 * 1000, 0);
  const std::optional<int> status = WaitForChild(child);
  // Any alarm still pending is cancelled before the old action returns, as the default action of
  // SIGALRM ends the process.
  ualarm(0, 0);
  sigaction(SIGALRM, &before, nullptr);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_FALSE(WaitForChild(child).has_value());  // reaped already
  EXPECT_FALSE(WaitForChild(getpid()).has_value());
}

}  // namespace
}  // namespace kavrin
