#pragma once
// A notice for the signals that end a process from outside (hang-up,
// interrupt, quit, terminate), caught in every thread while the object
// lives: at first each writes the notice to standard error and then ends
// the process as it would have; after Hold() it waits, and strikes once
// the object is gone. Ignored signals stay ignored. One object at a time.

#include <csignal>
#include <string>

namespace kavrin {

class SignalNotice {
 public:
  explicit SignalNotice(std::string notice);
  ~SignalNotice();  // the handlers as they were; a signal that waited strikes now
  SignalNotice(const SignalNotice&) = delete;
  SignalNotice& operator=(const SignalNotice&) = delete;

  // From here on a signal waits: the work it would cut short has begun.
  void Hold();

 private:
  std::string notice_;
  struct sigaction saved_[4];
};

}  // namespace kavrin
