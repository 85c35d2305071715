#pragma once
// Code page 437, the character set of DOS names and of archive comments.

#include <string_view>

#include "platform/text.h"

namespace kavrin {

// UTF-8 text as code page 437 bytes: ASCII stays, each character that the
// code page holds becomes its byte, anything else (and every byte of a
// malformed sequence) becomes '?'.
Text Utf8ToCp437(std::string_view utf8);

}  // namespace kavrin
