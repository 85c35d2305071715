#pragma once
// The boxed title shown before any file is touched (not in quiet mode).

#include <span>

#include "kavrin/platform/console.h"
#include "kavrin/run/run_state.h"

namespace kavrin {

// Four lines of 36 code page 437 characters, bright white (15) on black
// before them, white (7) on black after. Step 0 (CreditText excepted).
void ShowBanner(Console& console, Printer& printer, RunState& state);

// The credit that ends the second line, kept only scrambled: character p
// (from 1) is stored as its code plus 2 * p. A separate routine (step
// 16000); 5 when a restored code falls outside 0 to 255.
Text CreditText(RunState& state);
Text CreditText(RunState& state, std::span<const int> stored);

}  // namespace kavrin
