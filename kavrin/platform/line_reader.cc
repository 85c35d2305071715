#include "kavrin/platform/line_reader.h"

#include <algorithm>
#include <cstring>

#include "dos/dos_error.h"

namespace kavrin {
namespace {

// The first CR, NUL or Ctrl-Z in [begin, end), else end: the CR found
// first, the other two looked for only in front of it.
const char* MarkIn(const char* begin, const char* end) {
  const char* mark = end;
  for (const char c : {'\r', '\0', kCtrlZ}) {
    const void* found = std::memchr(begin, c, static_cast<size_t>(mark - begin));
    if (found != nullptr) mark = static_cast<const char*>(found);
  }
  return mark;
}

}  // namespace

int LineReader::Peek() {
  if (pos_ == size_ && !eof_) {
    constexpr size_t kLargest = 1 << 16;
    if (size_ == buffer_.size() && buffer_.size() < kLargest) buffer_.resize(buffer_.size() * 2);
    pos_ = 0;
    size_ = fill_(buffer_.data(), buffer_.size());
    if (size_ == 0) eof_ = true;
  }
  if (pos_ == size_) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool LineReader::AtEnd() {
  const int next = Peek();
  return next < 0 || next == kCtrlZ;
}

// A line longer than the text limit cannot be held: it fails as joining
// texts past the limit does, with 5. The rest of the line is consumed so a
// caller that goes on reads the next line. The bytes between the marks are
// taken a stretch at a time: a listing of many members is many lines.
Text LineReader::ReadLine() {
  Text line;
  ReadLine(line);
  return line;
}

void LineReader::ReadLine(Text& line) {
  if (AtEnd()) ThrowDos(dos::kInputPastEnd);
  line.clear();
  bool too_long = false;
  while (Peek() >= 0) {
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + size_;
    const char* mark = MarkIn(begin, end);
    const auto stretch = static_cast<size_t>(mark - begin);
    const size_t room = static_cast<size_t>(kMaxTextLength) - line.size();
    line.append(begin, std::min(stretch, room));
    too_long = too_long || stretch > room;
    pos_ += stretch;
    if (mark == end) continue;
    if (*mark == kCtrlZ) break;
    Advance();
    if (*mark == '\0') continue;
    if (Peek() == '\n') Advance();  // the CR's own line feed
    break;
  }
  if (too_long) ThrowDos(dos::kIllegalFunctionCall);
}

}  // namespace kavrin
