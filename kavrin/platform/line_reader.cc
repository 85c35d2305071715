#include "kavrin/platform/line_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dos/dos_error.h"

namespace kavrin {
namespace {

// The first CR, NUL or Ctrl-Z in [begin, end), else end. A listing line
// is some seventy bytes: sixteen are looked at a time where the processor
// can, else the CR is found first and the other two only in front of it.
const char* MarkIn(const char* begin, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i zero = _mm_setzero_si128();
  for (; end - begin >= 16; begin += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, ctrl_z)),
                                       _mm_cmpeq_epi8(bytes, zero));
    if (const int found = _mm_movemask_epi8(marks); found != 0) return begin + __builtin_ctz(found);
  }
  for (; begin != end; ++begin) {
    if (*begin == '\r' || *begin == '\0' || *begin == kCtrlZ) return begin;
  }
  return end;
#else
  const char* mark = end;
  for (const char c : {'\r', '\0', kCtrlZ}) {
    const void* found = std::memchr(begin, c, static_cast<size_t>(mark - begin));
    if (found != nullptr) mark = static_cast<const char*>(found);
  }
  return mark;
#endif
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
