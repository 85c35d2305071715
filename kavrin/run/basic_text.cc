#include "kavrin/run/basic_text.h"

#include <algorithm>

#include "dos/dos_error.h"

namespace kavrin {

Text Mid(const Text& text, int64_t start, int64_t length) {
  if (start < 1 || length < 0) ThrowDos(dos::kIllegalFunctionCall);
  const auto size = static_cast<int64_t>(text.size());
  if (start > size) return Text();
  return text.substr(static_cast<size_t>(start - 1),
                     static_cast<size_t>(std::min(length, size - start + 1)));
}

Text Mid(const Text& text, int64_t start) {
  return Mid(text, start, static_cast<int64_t>(text.size()));
}

Text Left(const Text& text, int64_t length) { return Mid(text, 1, length); }

Text Right(const Text& text, int64_t length) {
  if (length < 0) ThrowDos(dos::kIllegalFunctionCall);
  const auto size = static_cast<int64_t>(text.size());
  if (length >= size) return text;
  return text.substr(static_cast<size_t>(size - length));
}

int64_t Instr(int64_t start, const Text& text, const Text& pattern) {
  if (start < 1) ThrowDos(dos::kIllegalFunctionCall);
  const auto size = static_cast<int64_t>(text.size());
  if (start > size) return 0;
  const size_t found = text.find(pattern, static_cast<size_t>(start - 1));
  return found == Text::npos ? 0 : static_cast<int64_t>(found) + 1;
}

Text Join(const Text& a, const Text& b) {
  if (static_cast<int64_t>(a.size() + b.size()) > kMaxTextLength)
    ThrowDos(dos::kIllegalFunctionCall);
  return a + b;
}

}  // namespace kavrin
