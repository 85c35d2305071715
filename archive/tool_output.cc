#include "archive/tool_output.h"

#include "dos/fd.h"

namespace kavrin {
namespace {

constexpr size_t kFlushSize = 64 * 1024;

}  // namespace

ToolOutput::~ToolOutput() { Flush(); }

ToolOutput& ToolOutput::operator<<(std::string_view text) {
  held_ += text;
  if (fd_ >= 0 && (mode_ == Mode::kUnbuffered || held_.size() >= kFlushSize)) Flush();
  return *this;
}

// After a failed write the rest is dropped, as a stream in its failed state
// drops it: the first error is the one told.
int ToolOutput::Flush() {
  if (fd_ < 0) return error_;
  if (error_ == 0 && !held_.empty()) error_ = WriteAll(fd_, held_.data(), held_.size());
  held_.clear();
  return error_;
}

}  // namespace kavrin
