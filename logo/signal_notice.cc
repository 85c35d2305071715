#include "logo/signal_notice.h"

#include <unistd.h>

#include <atomic>

namespace kavrin {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// A handler reaches nothing but these: it may run in any thread, and
// only async-signal-safe calls are made from it.
const std::string* g_notice = nullptr;
std::atomic<bool> g_holding{false};
std::atomic<int> g_waiting{0};

void OnSignal(int sig) {
  if (g_holding.load()) {
    g_waiting.store(sig);
    return;
  }
  if (g_notice != nullptr) (void)!write(STDERR_FILENO, g_notice->data(), g_notice->size());
  signal(sig, SIG_DFL);
  raise(sig);  // blocked in this handler, it ends the process as it returns
}

}  // namespace

SignalNotice::SignalNotice(std::string notice) : notice_(std::move(notice)) {
  g_notice = &notice_;
  g_holding.store(false);
  g_waiting.store(0);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

SignalNotice::~SignalNotice() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (saved_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  g_notice = nullptr;
  if (const int sig = g_waiting.exchange(0); sig != 0) raise(sig);
}

void SignalNotice::Hold() { g_holding.store(true); }

}  // namespace kavrin
