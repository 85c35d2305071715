#pragma once
// Running a command line through the command interpreter.

#include "dos/dos_error.h"
#include "dos/text.h"
#include "kavrin/platform/console.h"

namespace kavrin {

constexpr int kMaxCommandLength = 124;

// How the interpreter ended. Its exit status is never read; only an end by
// a signal (Ctrl-C at the terminal, a kill) tells that the command line
// did not run through.
struct CommandEnd {
  int signal = 0;  // 0 when it exited
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts the interpreter with "/C" and text and waits for it. 7 when
  // memory is short, 5 for any other failure to start.
  virtual CommandEnd Start(const Text& text) = 0;
};

// What RunCommand throws for a command ended by a signal: 5, as for an
// interpreter that could not run the line, told apart so that the report
// can say what happened.
class CommandInterrupted : public DosError {
 public:
  explicit CommandInterrupted(int signal)
      : DosError(dos::kIllegalFunctionCall), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// 5 for a text over kMaxCommandLength.
void CheckCommandLength(const Text& text);
// 5 for a text over kMaxCommandLength (nothing runs); flushes the console
// before the command so that its output follows ours. CommandInterrupted
// when the interpreter ended by a signal.
void RunCommand(const Text& text, Console& console, CommandRunner& runner);

}  // namespace kavrin
