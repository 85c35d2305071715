#pragma once
// While an object lives, the signals that end a process from outside
// (hang-up, interrupt, quit, terminate) wait for this thread; they take
// effect once it is gone. Ignored signals stay ignored. Objects may nest.

#include <csignal>

namespace kavrin {

class DeferredSignals {
 public:
  DeferredSignals();
  ~DeferredSignals();  // the mask as it was; a waiting signal strikes now
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace kavrin
