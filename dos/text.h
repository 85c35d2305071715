#pragma once
// Byte strings in code page 437: at most kMaxTextLength bytes, upper-cased
// and trimmed as DOS does, compared on unsigned bytes.

#include <cstdint>
#include <string>

namespace kavrin {

using Text = std::string;
constexpr int64_t kMaxTextLength = 32767;
constexpr char kCtrlZ = 0x1A;  // DOS's end-of-text mark

Text UpperCase(const Text& text);  // a-z only
void UpperCaseInPlace(Text& text);  // the same without a copy
Text TrimSpaces(const Text& text);  // space (32) only, both ends
// Unsigned byte order; a prefix is smaller. Negative, 0 or positive.
int CompareText(const Text& a, const Text& b);

}  // namespace kavrin
