#pragma once
// The alert: two rounds of a high and a low tone, each round followed by a
// one-second pause that a key press ends early.

#include "kavrin/platform/sound.h"
#include "kavrin/run/run_state.h"

namespace kavrin {

// A separate routine: a failure inside it carries step 16000.
void AlertTone(Sound& sound, RunState& state);

}  // namespace kavrin
