// A test helper that runs pieces of the DOS layer and of the utility's
// services in a real process and reports.
//
//   platform_probe startup
//     StartProgram(false), then prints folder=, COMSPEC= and PATH= lines.
//   platform_probe pause REPORT
//     On a terminal: a child in its own foreground process group pauses 30 s
//     and then reads one byte; lines are appended to REPORT: pid=, early=
//     (ended before 20 s), restored= (settings as before), key=; the parent
//     adds restored_at_end=, status= and done.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/startup.h"
#include "kavrin/platform/host_pause.h"

namespace kavrin {
namespace {

void Report(const char* path, const std::string& line) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  const std::string text = line + "\n";
  if (fd >= 0 && write(fd, text.data(), text.size()) < 0) perror("report");
  close(fd);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string ReadOneKey() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char key = 0;
  if (poll(&input, 1, 10000) == 1 && read(STDIN_FILENO, &key, 1) == 1) {
    return std::string(1, key);
  }
  return "(none)";
}

[[noreturn]] void PauseChild(const char* report, const termios& before) {
  setpgid(0, 0);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  Report(report, "pid=" + std::to_string(getpid()));
  const auto start = std::chrono::steady_clock::now();
  HostPause(STDIN_FILENO).Pause(30);
  const auto took = std::chrono::steady_clock::now() - start;
  termios after;
  tcgetattr(STDIN_FILENO, &after);
  Report(report, std::string("early=") + (took < std::chrono::seconds(20) ? "1" : "0"));
  Report(report, std::string("restored=") + (SameSettings(before, after) ? "1" : "0"));
  Report(report, "key=" + ReadOneKey());
  _exit(0);
}

// As a shell with job control: the child gets a foreground group of its
// own, so that a stop signal stops it instead of being discarded.
int ProbePause(const char* report) {
  const rlimit no_core{0, 0};  // SIGQUIT is among the signals tried
  setrlimit(RLIMIT_CORE, &no_core);
  signal(SIGTTOU, SIG_IGN);
  termios before;
  if (tcgetattr(STDIN_FILENO, &before) < 0) return 2;
  const pid_t child = fork();
  if (child == 0) PauseChild(report, before);
  setpgid(child, child);
  tcsetpgrp(STDIN_FILENO, child);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  termios end;
  tcgetattr(STDIN_FILENO, &end);
  Report(report, std::string("restored_at_end=") + (SameSettings(before, end) ? "1" : "0"));
  Report(report, WIFSIGNALED(status) ? "status=signal " + std::to_string(WTERMSIG(status))
                                     : "status=exit " + std::to_string(WEXITSTATUS(status)));
  Report(report, "done");
  return 0;
}

int ProbeStartup() {
  const ProgramStart start = StartProgram(false);
  std::printf("folder=%s\nCOMSPEC=%s\nPATH=%s\n", start.program_folder.c_str(),
              getenv("COMSPEC"), getenv("PATH"));
  return 0;
}

}  // namespace
}  // namespace kavrin

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "startup") return kavrin::ProbeStartup();
  if (mode == "pause" && argc > 2) return kavrin::ProbePause(argv[2]);
  std::fprintf(stderr, "usage: platform_probe startup | pause REPORT\n");
  return 2;
}
