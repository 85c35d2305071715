#pragma once
// Runs command lines through the host program that stands in for the DOS
// command interpreter.

#include <sys/types.h>

#include <optional>
#include <string>

#include "dos/dos_fs.h"
#include "kavrin/platform/command_runner.h"

namespace kavrin {

class HostCommandRunner : public CommandRunner {
 public:
  // envp is the environment block the interpreter gets (and that names it);
  // given environ, the runner follows environ as setenv moves it. envp and
  // fs must outlive the runner. sigint_ignored_at_start: the SIGINT setting
  // the program started with, handed on to the interpreter. The process
  // becomes the subreaper of whatever its commands start.
  HostCommandRunner(char* const* envp, const DosFileSystem& fs,
                    bool sigint_ignored_at_start);

  // Runs <interpreter> /C text and waits for it and for every process it
  // left running; then fs forgets the folders it remembers. 7 when memory
  // is short, 5 for any other failure to start, a COMSPEC that names
  // nothing included.
  CommandEnd Start(const Text& text) override;

  // The host path of the interpreter: COMSPEC as a host path when it begins
  // with "/", else as a DOS path; "\COMMAND.COM" of C: without COMSPEC.
  std::string InterpreterPath() const;

 private:
  char* const* Environment() const;

  char* const* envp_;
  bool follows_environ_;
  const DosFileSystem& fs_;
  bool sigint_ignored_;
  std::optional<pid_t> group_;  // this process's group, once a command has run
};

// Keeps this process, and what it starts from now on, on the processor it
// runs on; does nothing where the host refuses. For a program whose
// commands run one after another.
void StayOnThisProcessor();

}  // namespace kavrin
