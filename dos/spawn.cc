#include "dos/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "dos/startup.h"

namespace kavrin {

namespace {

// The C library's posix_spawn gives the child its own stack and our memory
// (vfork), then, so that no handler of ours can run in it, asks for and
// resets every signal's action one by one: over a hundred system calls a
// start. The kernel does the same in the clone itself with
// CLONE_CLEAR_SIGHAND (Linux 5.5); the start is then a handful of calls.
constexpr std::uint64_t kCloneVm = 0x00000100;
constexpr std::uint64_t kCloneVfork = 0x00004000;
constexpr std::uint64_t kCloneClearSighand = 0x100000000ULL;

struct CloneArgs {  // the kernel's struct clone_args, first version
  std::uint64_t flags, pidfd, child_tid, parent_tid, exit_signal, stack, stack_size, tls;
};

struct Child {
  const char* path;
  char* const* argv;
  char* const* envp;
  const SpawnOptions* options;
  sigset_t mask;  // the parent's, for the program
  int error;      // exec's, seen by the parent: the memory is shared
};

// Runs on its own stack in the parent's memory, the parent stopped until
// the exec: only system calls, nothing that takes a lock or allocates.
[[noreturn]] void RunChild(Child* child) {
  const SpawnOptions& options = *child->options;
  RestoreSignalsIgnoredForOwnWrites();
  if (options.sigint_default) signal(SIGINT, SIG_DFL);
  if (options.own_process_group && setpgid(0, 0) != 0) {
    child->error = errno;
    _exit(127);
  }
  for (int target = 0; target < 3; ++target) {
    if (options.fds[target] != target && dup2(options.fds[target], target) < 0) {
      child->error = errno;
      _exit(127);
    }
  }
  sigprocmask(SIG_SETMASK, &child->mask, nullptr);
  execve(child->path, child->argv, child->envp);
  child->error = errno;
  _exit(127);
}

#if defined(__x86_64__)
// clone3 with a stack of the child's own cannot go through syscall(): the
// child would return from it on an empty stack. Here the child calls
// RunChild straight after the system call.
long Clone3(CloneArgs* args, Child* child) {
  long result;
  register void (*run)(Child*) asm("r12") = RunChild;
  register Child* argument asm("r13") = child;
  asm volatile(
      "syscall\n\t"
      "testq %%rax, %%rax\n\t"
      "jnz 1f\n\t"
      "xorl %%ebp, %%ebp\n\t"
      "movq %%r13, %%rdi\n\t"
      "callq *%%r12\n\t"
      "hlt\n"
      "1:"
      : "=a"(result)
      : "a"(SYS_clone3), "D"(args), "S"(sizeof(CloneArgs)), "r"(run), "r"(argument)
      : "rcx", "r11", "memory");
  return result;
}

// Nothing when the kernel (or a sandbox's filter) refuses clone3.
std::optional<int> CloneSpawn(pid_t* pid, Child* child) {
  alignas(16) char stack[32 * 1024];
  CloneArgs args{};
  args.flags = kCloneVm | kCloneVfork | kCloneClearSighand;
  args.exit_signal = SIGCHLD;
  args.stack = reinterpret_cast<std::uint64_t>(stack);
  args.stack_size = sizeof stack;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &child->mask);
  child->error = 0;
  const long result = Clone3(&args, child);
  pthread_sigmask(SIG_SETMASK, &child->mask, nullptr);
  if (result == -ENOSYS || result == -EPERM) return std::nullopt;
  if (result < 0) return static_cast<int>(-result);
  if (child->error != 0) {
    (void)WaitForChild(static_cast<pid_t>(result));
    return child->error;
  }
  *pid = static_cast<pid_t>(result);
  return 0;
}
#else
std::optional<int> CloneSpawn(pid_t*, Child*) { return std::nullopt; }
#endif

int PosixSpawn(pid_t* pid, const Child& child) {
  const SpawnOptions& options = *child.options;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target)
    if (options.fds[target] != target)
      posix_spawn_file_actions_adddup2(&actions, options.fds[target], target);
  const SpawnSignalDefaults defaults(options.sigint_default, options.own_process_group);
  const int result = posix_spawn(pid, child.path, &actions, defaults.get(), child.argv,
                                 child.envp);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

}  // namespace

int SpawnProgram(pid_t* pid, const char* path, char* const* argv, char* const* envp,
                 const SpawnOptions& options) {
  Child child{path, argv, envp, &options, {}, 0};
  const int saved_errno = errno;
  const std::optional<int> result = CloneSpawn(pid, &child);
  errno = saved_errno;
  return result ? *result : PosixSpawn(pid, child);
}

std::optional<int> WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

}  // namespace kavrin
