#pragma once
// BASIC's VAL: the number a text starts with, as a single-precision value.

#include "dos/text.h"

namespace kavrin {

// Skips leading blanks (space, tab, CR, LF) and ignores them inside the
// number; takes an optional sign, digits with at most one decimal point and
// an optional exponent after E or D (either case). Stops at the first byte
// that cannot go on; no digits before the stop gives 0. Too large a
// magnitude gives the largest finite single of that sign.
float Val(const Text& text);

}  // namespace kavrin
