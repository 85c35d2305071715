#include "dos/deferred_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace kavrin {

// Blocked rather than caught: a handler would need to know, process-wide,
// what to clean up, and the default action still runs once the mask is
// restored.
DeferredSignals::DeferredSignals() {
  sigset_t deferred;
  sigemptyset(&deferred);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&deferred, sig);
  pthread_sigmask(SIG_BLOCK, &deferred, &saved_);
}

DeferredSignals::~DeferredSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace kavrin
