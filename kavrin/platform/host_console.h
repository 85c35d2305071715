#pragma once
// The console over a host file descriptor (standard output).

#include <optional>
#include <string>

#include "kavrin/platform/console.h"

namespace kavrin {

// How the host wants its bytes: decided once, from the descriptor and the
// locale, or given by a test.
struct ConsoleMode {
  bool terminal = false;  // colours as ANSI SGR; '\n' as is (else CR LF)
  bool utf8 = false;      // code page 437 converted to UTF-8 (else raw)
};

// isatty(fd), and whether the environment names a UTF-8 character set
// (HostTextIsUtf8), the rule the words and the host names follow too.
ConsoleMode DetectConsoleMode(int fd);

// Buffered: Flush() writes out, and so does every line end on a terminal so
// that a message shows before a pause. Writing never fails: the first write
// the host refuses is told once, as one line on report_fd, and what follows
// is dropped, as on a closed console. The destructor flushes and resets
// colours it set.
class HostConsole : public Console {
 public:
  // The mode DetectConsoleMode(fd) finds, asked for at the first write or
  // colour: a run that shows nothing never loads the locale.
  explicit HostConsole(int fd, int report_fd = 2) : fd_(fd), report_fd_(report_fd) {}
  HostConsole(int fd, ConsoleMode mode, int report_fd = 2)
      : fd_(fd), report_fd_(report_fd), mode_(mode) {}
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void Write(const Text& bytes) override;
  // 5 for a colour outside 0-15.
  void SetColour(int foreground, int background) override;
  void Flush() override;

 private:
  const ConsoleMode& Mode();

  int fd_;
  int report_fd_;
  std::optional<ConsoleMode> mode_;
  std::string buffer_;
  bool coloured_ = false;
  bool lost_ = false;  // the host refused a write: nothing more is tried
};

}  // namespace kavrin
