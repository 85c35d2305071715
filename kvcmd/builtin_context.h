#pragma once
// What every built-in command gets, and the one way it reports a failing
// file. The table that finds them is in kvcmd/command_table.h.

#include <cstdint>

#include "dos/dos_error.h"
#include "dos/dos_fs.h"
#include "kvcmd/streams.h"

namespace kavrin {

struct BuiltinContext {
  const DosFileSystem& fs;
  Output& out;  // summaries and the command's own output
  Output& err;  // every error message
};

// tail: the element's text after the command name, separator included.
// An OutputError on out escapes; any other failure is reported on err.
using BuiltinRun = void (*)(const Text& tail, const BuiltinContext& context);

// "File not found - NAME", "Path not found - NAME", or for other codes
// "<operation> NAME: <reason>" (DosErrorReason); NAME is followed by
// " (HOST)" when the host path says more than the name does.
Text FileErrorMessage(const char* operation, const Text& name, const DosError& error,
                      const std::string& host_path = "");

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
    WriteLine(context.err, FileErrorMessage(operation, name, e, context.fs.HostPathOf(name)));
    return false;
  }
}

}  // namespace kavrin
