#pragma once
// The utility's own text rules, BASIC's: positions count from 1, and taking
// a part or joining past kMaxTextLength fails with 5.

#include <cstdint>

#include "dos/text.h"

namespace kavrin {

// length characters from start (1-based); 5 for start < 1 or length < 0.
// A start beyond the end gives ""; a length beyond the end stops there.
Text Mid(const Text& text, int64_t start, int64_t length);
// Everything from start on; 5 for start < 1.
Text Mid(const Text& text, int64_t start);
Text Left(const Text& text, int64_t length);   // 5 for length < 0
Text Right(const Text& text, int64_t length);  // 5 for length < 0
// Position (1-based) of pattern at or after start, 0 when absent or when
// start lies beyond the end; 5 for start < 1.
int64_t Instr(int64_t start, const Text& text, const Text& pattern);
// a + b; 5 when the result would exceed kMaxTextLength.
Text Join(const Text& a, const Text& b);

}  // namespace kavrin
