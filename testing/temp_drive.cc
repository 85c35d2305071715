#include "testing/temp_drive.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kavrin::testing {

namespace fs = std::filesystem;

void TempDrive::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TempDrive::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDrive::Exists(const std::string& relative) const {
  std::error_code ignored;
  return fs::exists(Path(relative), ignored);
}

std::vector<std::string> TempDrive::Files() const {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root()))
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root()).string());
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

std::vector<std::string> Environment(const RunOptions& options) {
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
  if (const char* home = getenv("HOME")) env["HOME"] = home;
  for (const auto& [name, value] : options.env) env[name] = value;
  for (const auto& name : options.unset) env.erase(name);
  std::vector<std::string> block;
  for (const auto& [name, value] : env) block.push_back(name + "=" + value);
  return block;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Feeds the input and drains both outputs without deadlocking on full pipes.
void Pump(int in_fd, int out_fd, int err_fd, const RunOptions& options, RunResult& result,
          pid_t pid) {
  const std::string& input = options.input;
  const double kill_after = options.kill_after_seconds;
  size_t written = 0;
  if (input.empty()) { close(in_fd); in_fd = -1; }
  const auto start = std::chrono::steady_clock::now();
  bool killed = false;
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    int timeout = -1;
    if (kill_after > 0 && !killed) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (elapsed >= kill_after) {
        kill(options.kill_whole_group ? -pid : pid, options.kill_signal);
        killed = true;
      } else {
        timeout = static_cast<int>((kill_after - elapsed) * 1000) + 1;
      }
    }
    if (poll(fds, 3, timeout) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_fd : err_fd;
      if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) { close(fd); fd = -1; continue; }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) { close(in_fd); in_fd = -1; }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    const rlimit limit{options.file_size_limit, options.file_size_limit};
    if (options.file_size_limit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    if (options.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(kCannotRunAsNobody);
    auto a = Pointers(args);
    auto e = Pointers(env);
    execve(a[0], a.data(), e.data());
    _exit(options.as_nobody && errno == EACCES ? kCannotRunAsNobody : 127);
  }
  setpgid(pid, pid);  // both sides, so that the group exists before any kill
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  signal(SIGPIPE, SIG_IGN);
  Pump(in[1], out[0], err[0], options, result, pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Program(const std::string& name) { return std::string(KAVRIN_BIN_DIR) + "/" + name; }

// kavrin finds the interpreter beside itself, and the interpreter the
// tools; pkzip -a hands over to pkzip-add. The links stay links.
std::string ProgramNobodyCanRun(const std::string& name) {
  static const TempFolder folder;
  static const bool filled = [] {
    for (const char* program : {"kavrin", "kavrin-logo", "kvcmd", "pkzip", "pkunzip", "pkzip-add"})
      fs::copy(Program(program), folder.Path(program), fs::copy_options::copy_symlinks);
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    return true;
  }();
  (void)filled;
  return folder.Path(name);
}

RunResult Shell(const std::string& command_line, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return Run({"/bin/sh", "-c", command_line}, options);
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

std::string WithDriveAs$C(std::string text, const std::string& root) {
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 2))
    text.replace(at, root.size(), "$C");
  return text;
}

bool HaveProgram(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null").exit_code == 0;
}

}  // namespace kavrin::testing
