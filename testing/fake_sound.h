#pragma once
// A Sound for tests that records tones and pauses in the order asked for.
// Nothing plays and nothing waits.

#include <cstdint>
#include <string>
#include <vector>

#include "kavrin/platform/sound.h"

namespace kavrin {

struct SoundEvent {
  enum Kind { kTone, kPause } kind;
  int hertz;  // 0 for a pause
  int length; // clock ticks for a tone, seconds for a pause
  bool operator==(const SoundEvent&) const = default;
};

class FakeSound : public Sound {
 public:
  void Tone(int hertz, int ticks) override;
  void Pause(int seconds) override;

  const std::vector<SoundEvent>& events() const { return events_; }
  // The events as "T250/2 T100/4 P1 ..." (one space between them).
  std::string Transcript() const;
  // The next `times` calls (tones and pauses alike) throw DosError(code).
  void FailNext(uint16_t code, int times = 1);

 private:
  void MaybeFail();
  std::vector<SoundEvent> events_;
  uint16_t code_ = 0;
  int times_ = 0;
};

}  // namespace kavrin
