#include "kavrin/platform/line_reader.h"

#include "dos/dos_error.h"

namespace kavrin {

int LineReader::Peek() {
  if (pos_ == size_ && !eof_) {
    pos_ = 0;
    size_ = fill_(buffer_, sizeof buffer_);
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
// caller that goes on reads the next line.
Text LineReader::ReadLine() {
  if (AtEnd()) ThrowDos(dos::kInputPastEnd);
  Text line;
  bool too_long = false;
  for (int c = Peek(); c >= 0 && c != kCtrlZ; c = Peek()) {
    Advance();
    if (c == '\r') {
      if (Peek() == '\n') Advance();
      break;
    }
    if (c == 0) continue;
    if (static_cast<int64_t>(line.size()) < kMaxTextLength)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
  }
  if (too_long) ThrowDos(dos::kIllegalFunctionCall);
  return line;
}

}  // namespace kavrin
