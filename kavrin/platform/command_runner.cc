/*
 * Runs a command line in a fixed order: length check, console flush, start, then a throw if a
 * signal ended it.
 */
#include "kavrin/platform/command_runner.h"

namespace kavrin {

void CheckCommandLength(const Text& text) {
  if (static_cast<int64_t>(text.size()) > kMaxCommandLength) ThrowDos(dos::kIllegalFunctionCall);
}

void RunCommand(const Text& text, Console& console, CommandRunner& runner) {
  CheckCommandLength(text);
  console.Flush();
  const CommandEnd end = runner.Start(text);
  if (end.signal != 0) throw CommandInterrupted(end.signal);
}

}  // namespace kavrin
