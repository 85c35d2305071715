#pragma once
// The built-in commands: what each gets, the table they are found in, and
// the one way they report a failing file.

#include <cstdint>
#include <optional>

#include "kvcmd/command_line.h"
#include "kvcmd/streams.h"
#include "platform/dos_error.h"
#include "platform/dos_fs.h"

namespace kavrin {

struct BuiltinContext {
  const DosFileSystem& fs;
  Output& out;  // summaries and the command's own output
  Output& err;  // every error message
};

// tail: the element's text after the command name, separator included.
// An OutputError on out escapes; any other failure is reported on err.
using BuiltinRun = void (*)(const Text& tail, const BuiltinContext& context);

struct Builtin {
  const char* name;
  BuiltinRun run;
};

struct BuiltinMatch {
  const Builtin* builtin;
  Text tail;
};

// The built-in a command word names, without regard to case; the name may
// run straight into a separator ("ECHO.", "ECHO,x"). nullopt otherwise.
std::optional<BuiltinMatch> FindBuiltin(const CommandWord& command);

// "File not found - NAME", "Path not found - NAME", or for other codes
// "<operation> NAME: <error name>".
Text FileErrorMessage(const char* operation, const Text& name, uint16_t code);

// Runs action; a DosError from it (not an OutputError) is reported on err
// as a failure of operation on name. True when action succeeded.
template <typename Action>
bool Attempt(const BuiltinContext& context, const char* operation,
             const Text& name, Action&& action) {
  try {
    action();
    return true;
  } catch (const OutputError&) {
    throw;
  } catch (const DosError& e) {
    WriteLine(context.err, FileErrorMessage(operation, name, e.code()));
    return false;
  }
}

}  // namespace kavrin
