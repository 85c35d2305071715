#include "kavrin/platform/host_command_runner.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "dos/dos_error.h"
#include "dos/spawn.h"
#include "dos/startup.h"

extern char** environ;

namespace kavrin {

namespace {

constexpr char kDefaultInterpreter[] = "C:\\COMMAND.COM";

// A start can give a signal its default action but cannot ignore one:
// when the interpreter must ignore SIGINT and we do not, we ignore it for
// the moment of the start. The program itself ignores SIGINT all along, so
// in a run this costs nothing.
class SigintIgnoredForSpawn {
 public:
  explicit SigintIgnoredForSpawn(bool wanted) {
    if (!wanted) return;
    sigaction(SIGINT, nullptr, &saved_);
    changed_ = saved_.sa_handler != SIG_IGN;
    if (changed_) signal(SIGINT, SIG_IGN);
  }
  ~SigintIgnoredForSpawn() {
    if (changed_) sigaction(SIGINT, &saved_, nullptr);
  }
  SigintIgnoredForSpawn(const SigintIgnoredForSpawn&) = delete;
  SigintIgnoredForSpawn& operator=(const SigintIgnoredForSpawn&) = delete;

 private:
  struct sigaction saved_ {};
  bool changed_ = false;
};

// The signals ignored for our own writes go back to their defaults: pipes
// inside the interpreter's commands must end as usual.
int Spawn(pid_t* pid, const char* path, char* const* argv, char* const* envp,
          bool sigint_ignored) {
  SpawnOptions options;
  options.sigint_default = !sigint_ignored;
  const SigintIgnoredForSpawn sigint(sigint_ignored);
  return SpawnProgram(pid, path, argv, envp, options);
}

// The processes the interpreter started and left running when it ended (a
// tool still renaming its file after Ctrl-C ended the interpreter) come to
// this process, their subreaper; the command is over when those that can
// still write on the run's console are, the ones in our process group. A
// helper that went into a session of its own (a daemon a user's interpreter
// starts) is not waited for: it may never end. A blocking wait would not
// do: it picks the processes it waits for when it starts, and a helper
// still on its way into its own session would hold it to the helper's end.
// So it looks again at every child's end, and every 10 ms.
//
// Whether a process of the group is left; one that has ended is reaped
// (info.si_pid tells it; 0 when all left are still running).
bool AnyLeft(pid_t group, siginfo_t& info) {
  for (;;) {
    info = {};
    if (waitid(P_PGID, static_cast<id_t>(group), &info, WEXITED | WNOHANG) == 0) return true;
    if (errno != EINTR) return false;  // none left in the group
  }
}

// A command mostly leaves nothing, which one look tells; SIGCHLD is held
// off only to wait, and the group looked at again once it is.
void WaitForLeftovers(pid_t group) {
  siginfo_t info;
  if (!AnyLeft(group, info)) return;
  sigset_t child_ended;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &child_ended, &old_mask);
  constexpr timespec kLookAgain{0, 10'000'000};
  while (AnyLeft(group, info))
    if (info.si_pid == 0) (void)sigtimedwait(&child_ended, nullptr, &kLookAgain);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace

HostCommandRunner::HostCommandRunner(char* const* envp, const DosFileSystem& fs,
                                     bool sigint_ignored_at_start)
    : envp_(envp),
      follows_environ_(envp == environ),
      fs_(fs),
      sigint_ignored_(sigint_ignored_at_start) {
  (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// setenv may reallocate environ, leaving the pointer taken at construction
// dangling.
char* const* HostCommandRunner::Environment() const {
  return follows_environ_ ? environ : envp_;
}

std::string HostCommandRunner::InterpreterPath() const {
  const std::optional<std::string> comspec = FindComspec(Environment());
  if (comspec && comspec->starts_with("/")) return *comspec;
  const Text dos_path = comspec ? *comspec : kDefaultInterpreter;
  if (dos_path.empty()) ThrowDos(dos::kIllegalFunctionCall);
  try {
    return fs_.FindExisting(dos_path);
  } catch (const DosError&) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
}

CommandEnd HostCommandRunner::Start(const Text& text) {
  std::string path = InterpreterPath();
  std::string switch_c = "/C";
  std::string command = text;
  char* argv[] = {path.data(), switch_c.data(), command.data(), nullptr};

  pid_t pid;
  const int spawn_error = Spawn(&pid, path.c_str(), argv, Environment(), sigint_ignored_);
  if (spawn_error != 0) ThrowErrno(spawn_error, HostOp::kSpawn);
  const int status = WaitForChild(pid).value_or(0);
  // This process never changes its group, and after its own start nobody
  // else can: it is asked once.
  if (!group_) group_ = getpgrp();
  WaitForLeftovers(*group_);
  // The command, or what it left running, may have made, renamed or
  // removed folders the run goes through next.
  fs_.ForgetFolders();
  return CommandEnd{WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// A run's commands never run side by side, yet each new process goes to the
// idlest processor, so every start and every end wakes a processor from
// idle (on a virtual machine a trip through the hypervisor each time) and
// each program starts with cold caches. On one processor the hand-over is
// a plain switch: a rotation took about a quarter less time on the
// development machine.
void StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  (void)sched_setaffinity(0, sizeof one, &one);
}

}  // namespace kavrin
