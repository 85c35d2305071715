#include "dos/deferred_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// How a child that ran body ended: its exit code, or -signal.
template <typename Body>
int Outcome(Body&& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1000;
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Exit codes tell how far the child got before the signal struck.
TEST(DeferredSignalsTest, SignalStrikesWhenTheOutermostObjectGoes) {
  EXPECT_EQ(Outcome([] {
              signal(SIGTERM, SIG_DFL);
              {
                DeferredSignals outer;
                {
                  DeferredSignals inner;
                  raise(SIGTERM);
                }
                _exit(3);  // still alive after the inner one went
              }
              return 0;
            }),
            3);
  EXPECT_EQ(Outcome([] {
              signal(SIGTERM, SIG_DFL);
              {
                DeferredSignals outer;
                {
                  DeferredSignals inner;
                  raise(SIGTERM);
                }
              }
              return 4;  // never reached
            }),
            -SIGTERM);
}

TEST(DeferredSignalsTest, IgnoredSignalStaysIgnored) {
  EXPECT_EQ(Outcome([] {
              signal(SIGINT, SIG_IGN);
              {
                DeferredSignals deferred;
                raise(SIGINT);
              }
              return 7;
            }),
            7);
}

}  // namespace
}  // namespace kavrin
