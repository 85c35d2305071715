#pragma once

#include <sys/types.h>

#include <optional>

namespace kavrin {

// How a program of the project starts another: the signals it ignores for
// its own writes (see StartProgram) go back to their defaults, SIGINT's too
// when sigint_default; own_process_group puts the child in a process group
// of its own; fds[t], when not t, becomes the child's descriptor t.
struct SpawnOptions {
  bool sigint_default = false;
  bool own_process_group = false;
  int fds[3] = {0, 1, 2};
};

// posix_spawn's contract: 0 and the child's id in *pid, or the error number
// of the start or of the exec (the child then already reaped). Handlers
// this process installed are not the child's; what it ignores stays ignored
// except as the options say.
int SpawnProgram(pid_t* pid, const char* path, char* const* argv, char* const* envp,
                 const SpawnOptions& options);

// The wait status of child pid once it has ended, waited for through any
// signals that interrupt the wait; nothing when it is not this process's
// child to wait for.
std::optional<int> WaitForChild(pid_t pid);

}  // namespace kavrin
