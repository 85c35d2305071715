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

// Whether the host's names and terminal text are UTF-8: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty names a UTF-8
// character set. Read from the environment, as every program of a run
// then agrees, without loading a locale.
bool HostTextIsUtf8(const char* const* envp);
// Host text (a word typed, a host file name) in code page 437 when it is
// well-formed UTF-8 whose every character the code page holds; otherwise
// as it is (plain ASCII, bytes of another character set, a name that
// already is code page 437).
Text HostTextToCp437(std::string_view host);
// A code page 437 name as a UTF-8 host spells it. Bytes that already form
// UTF-8 (a name typed on the host and never converted) stay as they are.
std::string Cp437NameToHost(const Text& name);

}  // namespace kavrin
