#include "dos/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>


extern char** environ;

namespace kavrin {

namespace {

constexpr char kInterpreter[] = "kvcmd";
constexpr char kComspec[] = "COMSPEC=";

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = path.find(':', start);
    parts.push_back(path.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Every file a program opens must stay off the standard descriptors: were
// standard output closed, the next file opened would become the console.
// One poll, which waits for nothing, tells of all three: POLLNVAL marks a
// descriptor that is not open. Each gap is filled from the lowest up, so
// the open takes that very number.
void FillStandardFds() {
  struct pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool polled = ::poll(fds, 3, 0) >= 0;
  for (int fd = 0; fd < 3; ++fd) {
    const bool closed = polled ? (fds[fd].revents & POLLNVAL) != 0 : ::fcntl(fd, F_GETFD) < 0;
    if (closed) ::open("/dev/null", O_RDWR);
  }
}

bool HoldsInterpreter(const std::string& folder) {
  const std::string path = folder + "/" + kInterpreter;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindComspec(char* const* envp) {
  for (char* const* entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kComspec, sizeof kComspec - 1) == 0) {
      return std::string(*entry + sizeof kComspec - 1);
    }
  }
  return std::nullopt;
}

bool SigintIgnored() {
  struct sigaction current;
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

std::string ChooseProgramFolder(
    const std::string& exe_dir, const std::string& libexec,
    const std::function<bool(const std::string& folder)>& holds_interpreter) {
  if (exe_dir.empty()) return "";
  if (holds_interpreter(exe_dir)) return exe_dir;
  const std::filesystem::path installed =
      std::filesystem::path(exe_dir) / ".." / libexec;  // absolute libexec wins
  return installed.lexically_normal().string();
}

// The folder is taken out of the rest of PATH too, so that programs that
// start each other do not make PATH grow.
std::string PathWithFolderFirst(const std::optional<std::string>& path,
                                const std::string& folder) {
  std::string result = folder;
  if (!path || path->empty()) return result;
  for (const std::string& part : SplitPath(*path)) {
    if (part != folder) result += ":" + part;
  }
  return result;
}

namespace {

// A plain readlink: std::filesystem::read_symlink asks lstat for the size
// first, and every program runs this at its start.
std::string ExecutablePath() {
  std::string exe(256, '\0');
  while (true) {
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) return "";
    if (static_cast<size_t>(n) < exe.size()) {
      exe.resize(n);
      return exe;
    }
    exe.resize(exe.size() * 2);
  }
}

std::string FolderOfExecutable(const std::string& exe) {
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return exe.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string ExecutableFolder() { return FolderOfExecutable(ExecutablePath()); }

namespace {

// ChooseProgramFolder for this process and the install layout the library
// was built for. The interpreter running is itself the one its folder
// holds: exec has just found it executable for the same user and group
// that access asks for, unless the start changed them (AT_SECURE).
std::string FindProgramFolder() {
  const std::string exe = ExecutablePath();
  const std::string folder = FolderOfExecutable(exe);
  const bool is_interpreter = !folder.empty() && exe.substr(exe.rfind('/') + 1) == kInterpreter &&
                              getauxval(AT_SECURE) == 0;
  return ChooseProgramFolder(folder, KAVRIN_LIBEXEC_REL, [&](const std::string& candidate) {
    return (is_interpreter && candidate == folder) || HoldsInterpreter(candidate);
  });
}

}  // namespace

// Without a folder the environment stays as it is: the programs are then
// found through PATH as the user set it, never in the current folder.
void PrepareEnvironment(const std::string& program_folder) {
  if (program_folder.empty()) return;
  if (!FindComspec(environ)) {
    setenv("COMSPEC", (program_folder + "/" + kInterpreter).c_str(), 1);
  }
  const char* path = getenv("PATH");
  const std::optional<std::string> old_path =
      path ? std::optional<std::string>(path) : std::nullopt;
  setenv("PATH", PathWithFolderFirst(old_path, program_folder).c_str(), 1);
}

// A reader that went away shows as a write error, not as our death; a
// write past the file-size limit fails (61) instead of ending us with a
// temporary file half written.
constexpr int kIgnoredForOwnWrites[] = {SIGPIPE, SIGXFSZ};

SpawnSignalDefaults::SpawnSignalDefaults(bool sigint_too, bool own_process_group) {
  posix_spawnattr_init(&attributes_);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kIgnoredForOwnWrites) sigaddset(&set, sig);
  if (sigint_too) sigaddset(&set, SIGINT);
  posix_spawnattr_setsigdefault(&attributes_, &set);
  posix_spawnattr_setpgroup(&attributes_, 0);
  posix_spawnattr_setflags(&attributes_, static_cast<short>(
      POSIX_SPAWN_SETSIGDEF | (own_process_group ? POSIX_SPAWN_SETPGROUP : 0)));
}

SpawnSignalDefaults::~SpawnSignalDefaults() { posix_spawnattr_destroy(&attributes_); }

void RestoreSignalsIgnoredForOwnWrites() {
  for (int sig : kIgnoredForOwnWrites) signal(sig, SIG_DFL);
}

namespace {

ProgramStart Start(bool sigint_ignored_at_start) {
  FillStandardFds();
  for (int sig : kIgnoredForOwnWrites) signal(sig, SIG_IGN);
  ProgramStart start{sigint_ignored_at_start, FindProgramFolder()};
  PrepareEnvironment(start.program_folder);
  return start;
}

}  // namespace

ProgramStart StartProgram(bool ignore_sigint) {
  const bool ignored = SigintIgnored();
  if (ignore_sigint) signal(SIGINT, SIG_IGN);
  return Start(ignored);
}

// One call: the setting found is the one replaced.
bool IgnoreSigintNow() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  if (sigaction(SIGINT, &ignore, &before) != 0) return false;
  return before.sa_handler == SIG_IGN;
}

ProgramStart StartProgramWithSigintIgnored(bool sigint_ignored_at_start) {
  (void)IgnoreSigintNow();
  return Start(sigint_ignored_at_start);
}

}  // namespace kavrin
