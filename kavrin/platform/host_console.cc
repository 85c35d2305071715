#include "kavrin/platform/host_console.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "dos/cp437.h"
#include "dos/dos_error.h"
#include "dos/fd.h"

extern char** environ;

namespace kavrin {

namespace {

// PC colour order is blue-green-red in bits 0-2; ANSI's is red-green-blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(int foreground, int background) {
  const int fg = (foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground % 8];
  const int bg = (background < 8 ? 40 : 100) + kAnsiOfPc[background % 8];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

constexpr size_t kFlushSize = 64 * 1024;

}  // namespace

ConsoleMode DetectConsoleMode(int fd) {
  ConsoleMode mode;
  mode.terminal = ::isatty(fd) == 1;
  mode.utf8 = HostTextIsUtf8(environ);
  return mode;
}

HostConsole::~HostConsole() {
  if (coloured_) buffer_ += "\x1b[0m";  // colours are set on terminals only
  Flush();
}

void HostConsole::Write(const Text& bytes) {
  const ConsoleMode& mode = Mode();
  const std::string converted = mode.utf8 ? Cp437ToUtf8(bytes) : bytes;
  bool line_ended = false;
  for (char c : converted) {
    if (c == '\n') {
      if (!mode.terminal) buffer_ += '\r';
      line_ended = true;
    }
    buffer_ += c;
  }
  if ((line_ended && mode.terminal) || buffer_.size() >= kFlushSize) Flush();
}

void HostConsole::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 15) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  if (!Mode().terminal) return;
  buffer_ += Sgr(foreground, background);
  coloured_ = true;
}

const ConsoleMode& HostConsole::Mode() {
  if (!mode_) mode_ = DetectConsoleMode(fd_);
  return *mode_;
}

// A console message is never worth a run: a pipe whose reader has gone or a
// full disk behind standard output would otherwise stop the rotation before
// it changed anything, and say nothing. So the run goes on as with a closed
// console, and the reason is told once where it can still be read.
void HostConsole::Flush() {
  std::string pending;
  pending.swap(buffer_);
  if (lost_ || pending.empty()) return;
  const int err = WriteAll(fd_, pending.data(), pending.size());
  if (err == 0) return;
  lost_ = true;
  const std::string line = "kavrin: cannot write to standard output (" +
                           std::string(std::strerror(err)) + "); going on without it\n";
  (void)WriteAll(report_fd_, line.data(), line.size());
}

}  // namespace kavrin
