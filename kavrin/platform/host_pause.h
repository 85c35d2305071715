#pragma once
// The pause of whole seconds that a key press ends early.

namespace kavrin {

// On a terminal in the foreground: canonical mode and echo off, input polled
// for up to the given seconds, then the settings restored without flushing,
// so the key that ended the pause stays unread. The settings come back on
// every way out, a terminating or stopping signal included. Elsewhere (input
// not a terminal, or a background job) a plain sleep.
class HostPause {
 public:
  explicit HostPause(int input_fd) : fd_(input_fd) {}
  void Pause(int seconds);

 private:
  int fd_;
};

}  // namespace kavrin
