#pragma once
// The command line: "/W=" dir, "/Z=" dir (a "/" in dir reads as a
// backslash) and "{*}", in the first three words; anything else is ignored
// without a message.

#include <vector>

#include "dos/text.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

constexpr int MaxWords = 3;

// Upper-cases and trims the tail, then sets Settings from its first
// MaxWords words; a later word overrides an earlier one. Step 0; 5 for a
// tail over the text limit.
void ReadCommandLine(const Text& command_tail, Settings& settings, RunState& state);

// Words between spaces, at most max_words; consecutive spaces give empty
// words, which count. Appends a space to text when it lacks one at its end.
// A separate routine (step 16000).
std::vector<Text> SplitWords(Text& text, int max_words, RunState& state);

}  // namespace kavrin
