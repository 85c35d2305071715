#pragma once
// The tone generator and the pause.

namespace kavrin {

constexpr double kClockTicksPerSecond = 18.2;

class Sound {
 public:
  virtual ~Sound() = default;
  // Queues a square-wave tone and returns at once; queued tones play back
  // to back while the program goes on.
  virtual void Tone(int hertz, int ticks) = 0;
  // Waits up to seconds; a key press ends it early and stays unread.
  virtual void Pause(int seconds) = 0;
};

}  // namespace kavrin
