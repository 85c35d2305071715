#include "kavrin/platform/host_pause.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <thread>

namespace kavrin {

namespace {

using Clock = std::chrono::steady_clock;

// Signals whose default action ends or stops the process while the terminal
// is in pause mode.
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kCaughtCount = sizeof kCaught / sizeof kCaught[0];

struct ActivePause {
  int fd;
  termios saved;   // as before the pause
  termios paused;  // non-canonical, no echo
  bool caught[kCaughtCount];
};

// A signal handler has no way to its pause but a process-wide pointer; at
// most one pause runs at a time.
std::atomic<ActivePause*> active_pause{nullptr};

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// Puts the terminal back, lets the signal take its default course, and, when
// that was a stop and the process goes on, resumes the pause.
void OnSignal(int sig) {
  const int saved_errno = errno;
  ActivePause* pause = active_pause.load();
  if (pause != nullptr) tcsetattr(pause->fd, TCSANOW, &pause->saved);
  SetHandler(sig, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  // Only a stop comes back here, after SIGCONT.
  SetHandler(sig, OnSignal);
  if (pause != nullptr) tcsetattr(pause->fd, TCSANOW, &pause->paused);
  errno = saved_errno;
}

// Catches only signals left at their default: a program that ignores one
// (kavrin ignores SIGINT) or handles one keeps its own way.
void CatchSignals(ActivePause& pause) {
  for (int i = 0; i < kCaughtCount; ++i) {
    struct sigaction current;
    sigaction(kCaught[i], nullptr, &current);
    pause.caught[i] = current.sa_handler == SIG_DFL;
    if (pause.caught[i]) SetHandler(kCaught[i], OnSignal);
  }
}

void ReleaseSignals(const ActivePause& pause) {
  for (int i = 0; i < kCaughtCount; ++i) {
    if (pause.caught[i]) SetHandler(kCaught[i], SIG_DFL);
  }
}

// Pause mode for the life of the object: restored on return and on
// exceptions alike. TCSANOW both ways: TCSAFLUSH would drop the key.
class PauseMode {
 public:
  PauseMode(int fd, const termios& saved) : pause_{fd, saved, saved, {}} {
    pause_.paused.c_lflag &= ~(ICANON | ECHO);
    pause_.paused.c_cc[VMIN] = 1;
    pause_.paused.c_cc[VTIME] = 0;
    active_pause.store(&pause_);
    CatchSignals(pause_);
    tcsetattr(fd, TCSANOW, &pause_.paused);
  }
  ~PauseMode() {
    tcsetattr(pause_.fd, TCSANOW, &pause_.saved);
    ReleaseSignals(pause_);
    active_pause.store(nullptr);
  }
  PauseMode(const PauseMode&) = delete;
  PauseMode& operator=(const PauseMode&) = delete;

 private:
  ActivePause pause_;
};

// Returns when input is ready (not read), the terminal goes away, or the
// time is up; signals that interrupt the wait do not shorten it.
void WaitForInput(int fd, Clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd input{fd, POLLIN, 0};
    const auto wait = std::min<int64_t>(left.count(), std::numeric_limits<int>::max());
    const int ready = poll(&input, 1, static_cast<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    return;
  }
}

bool IsForegroundTerminal(int fd) {
  return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

}  // namespace

void HostPause::Pause(int seconds) {
  if (seconds <= 0) return;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  termios saved;
  if (!IsForegroundTerminal(fd_) || tcgetattr(fd_, &saved) < 0) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  PauseMode mode(fd_, saved);
  WaitForInput(fd_, deadline);
}

}  // namespace kavrin
