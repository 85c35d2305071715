/*
 * Checks HostPause from outside: once on a pipe, otherwise through a probe program running in a
 * tmux pane. The probe writes name=value lines to a report file, while the tests steer it with
 * keys and signals and watch the settings of the pane's terminal. StartProbe has to succeed before
 * anything is sent, as it fills tty_ and pid_ and returns true only once the pause has begun. The
 * results are judged after the report's "done" line appears.
 */
#include "kavrin/platform/host_pause.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "testing/temp_folder.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

TEST(HostPauseTest, WithoutATerminalSleepsAndLeavesInputUnread) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "k", 1), 1);
  HostPause(pipe_fds[0]).Pause(1);
  char key = 0;
  EXPECT_EQ(read(pipe_fds[0], &key, 1), 1);
  EXPECT_EQ(key, 'k');
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Waits for a condition the probe brings about; the limit only keeps a
// broken probe from hanging the suite.
bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The pause probe on a real terminal: a pane of a private tmux server.
class PausePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux > /dev/null") != 0) GTEST_SKIP() << "no tmux";
    report_ = dir_ / "report.txt";
    // The process id keeps test processes that run side by side on servers of their own.
    socket_ = "kavrin-pause-" + std::to_string(getpid());
  }

  // A fresh probe in a fresh pane; true once it is running.
  bool StartProbe() {
    // The old server and report go first: a "pid" or "done" line left by an earlier probe would
    // end the waits below too soon.
    Tmux("kill-server");
    fs::remove(report_);
    const std::string probe = std::string(KAVRIN_BIN_DIR) + "/platform_probe";
    if (Tmux("new-session -d -x 80 -y 24 '" + probe + " pause " +
             report_.string() + "'") != 0) {
      return false;
    }
    tty_ = testing::Shell(".", TmuxCommand("display-message -p '#{pane_tty}'")).out;
    while (!tty_.empty() && tty_.back() == '\n') tty_.pop_back();
    if (!WaitUntil([&] { return Report().count("pid") > 0; })) return false;
    pid_ = std::stoi(Report()["pid"]);
    return WaitUntil([&] { return InPauseMode(); });
  }

  void TearDown() override {
    // After a skipped SetUp the name is still empty and there is no server to end.
    if (!socket_.empty()) Tmux("kill-server");
  }

  std::string TmuxCommand(const std::string& args) const {
    // Unsetting TMUX lets the tests run inside a tmux session, and -f /dev/null keeps the user's
    // settings out.
    return "env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args;
  }
  int Tmux(const std::string& args) const {
    return std::system((TmuxCommand(args) + " > /dev/null 2>&1").c_str());
  }

  std::map<std::string, std::string> Report() const {
    std::map<std::string, std::string> values;
    std::ifstream in(report_);
    for (std::string line; std::getline(in, line);) {
      const size_t equals = line.find('=');
      // A line without '=' becomes a key with an empty value: "done" gives {"done", ""},
      // "status=exit 0" gives {"status", "exit 0"}. A report not yet written gives an empty map.
      values[line.substr(0, equals)] =
          equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    return values;
  }

  // Whether the pane's terminal is in pause mode (canonical input off).
  bool InPauseMode() const {
    // O_NOCTTY keeps the pane's terminal from becoming the test's own controlling terminal. One
    // that cannot be opened or queried counts as not in pause mode.
    const int fd = open(tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    const bool got = fd >= 0 && tcgetattr(fd, &settings) == 0;
    if (fd >= 0) close(fd);
    return got && (settings.c_lflag & ICANON) == 0 && (settings.c_lflag & ECHO) == 0;
  }
  bool Done() const { return Report().count("done") > 0; }

  TempFolder temp_;
  fs::path dir_{temp_.path()};
  fs::path report_;
  std::string socket_;
  std::string tty_;
  pid_t pid_ = 0;
};

TEST_F(PausePaneTest, KeyEndsThePauseAndStaysReadable) {
  ASSERT_TRUE(StartProbe());
  ASSERT_EQ(Tmux("send-keys -t 0 -l x"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Done(); }));
  auto report = Report();
  EXPECT_EQ(report["early"], "1");
  EXPECT_EQ(report["restored"], "1");
  EXPECT_EQ(report["key"], "x");
  EXPECT_EQ(report["restored_at_end"], "1");
  EXPECT_EQ(report["status"], "exit 0");
}

TEST_F(PausePaneTest, TerminatingSignalsRestoreTheTerminal) {
  // Each signal ends its probe, so every round starts a new one.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    ASSERT_TRUE(StartProbe());
    ASSERT_EQ(kill(pid_, sig), 0);
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    auto report = Report();
    // The probe must die of the signal itself, "signal 15" for SIGTERM, not exit normally after
    // restoring.
    EXPECT_EQ(report["status"], "signal " + std::to_string(sig));
    EXPECT_EQ(report["restored_at_end"], "1") << "signal " << sig;
  }
}

// Stopped, the shell gets its terminal back as it was; continued, the pause
// goes on and a key still ends it.
TEST_F(PausePaneTest, StopGivesTheTerminalBackAndContinueResumesThePause) {
  ASSERT_TRUE(StartProbe());
  ASSERT_EQ(kill(pid_, SIGTSTP), 0);
  // Without this wait, the one after SIGCONT could be met by the pause mode from before the stop.
  ASSERT_TRUE(WaitUntil([&] { return !InPauseMode(); }));
  ASSERT_EQ(kill(pid_, SIGCONT), 0);
  ASSERT_TRUE(WaitUntil([&] { return InPauseMode(); }));
  ASSERT_EQ(Tmux("send-keys -t 0 -l y"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Done(); }));
  auto report = Report();
  EXPECT_EQ(report["early"], "1");
  EXPECT_EQ(report["restored"], "1");
  EXPECT_EQ(report["key"], "y");
  EXPECT_EQ(report["status"], "exit 0");
}

}  // namespace
}  // namespace kavrin
