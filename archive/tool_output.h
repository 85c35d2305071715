#pragma once
// Where an archive tool's text goes: a host descriptor, or a string kept for
// a test. The tools use no C++ standard streams: setting those up (their
// locale) would cost every start more than a small archive's work.

#include <string>
#include <string_view>

namespace kavrin {

class ToolOutput {
 public:
  // Buffered: held until Flush() or until a good amount has gathered (for
  // standard output). Unbuffered: each piece is written at once (messages).
  enum class Mode { kBuffered, kUnbuffered };
  ToolOutput(int fd, Mode mode) : fd_(fd), mode_(mode) {}
  // Keeps everything written, for text().
  ToolOutput() = default;
  ~ToolOutput();  // flushes; a failure then is not told
  ToolOutput(const ToolOutput&) = delete;
  ToolOutput& operator=(const ToolOutput&) = delete;

  ToolOutput& operator<<(std::string_view text);
  // Writes what is held. 0, or the errno of the first write that failed,
  // this one or an earlier one.
  int Flush();
  const std::string& text() const { return held_; }

 private:
  int fd_ = -1;
  Mode mode_ = Mode::kBuffered;
  std::string held_;
  int error_ = 0;
};

}  // namespace kavrin
