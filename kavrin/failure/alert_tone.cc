#include "kavrin/failure/alert_tone.h"

namespace kavrin {

void AlertTone(Sound& sound, RunState& state) {
  SeparateRoutine routine(state);
  for (int round = 0; round < 2; ++round) {
    // The tones are queued and sound during the pause.
    sound.Tone(250, 2);
    sound.Tone(100, 4);
    sound.Pause(1);
  }
}

}  // namespace kavrin
