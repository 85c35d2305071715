#pragma once
// Code page 437, the character set of DOS names, archive comments and the
// PC's text screen, in both directions.

#include <string>
#include <string_view>

#include "dos/text.h"

namespace kavrin {

// Code page 437 to UTF-8 as the PC screen shows it: ASCII and the control
// codes 0-31 stay as they are, DEL becomes the house it shows as.
std::string Cp437ToUtf8(const Text& bytes);

// UTF-8 text as code page 437 bytes: ASCII stays, each character that the
// code page holds becomes its byte, anything else (and every byte of a
// malformed sequence) becomes '?'.
Text Utf8ToCp437(std::string_view utf8);

}  // namespace kavrin
