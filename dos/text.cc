/*
 * Upper-cases, trims and compares text byte by byte without regard to locale, so only a to z
 * change case and only the space character is trimmed.
 */
#include "dos/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kavrin {

// Sixteen bytes at a time, in the compiler's vectors (SSE2 on x86-64): a
// listing of many members is many lines.
void UpperCaseInPlace(Text& text) {
  using Bytes16 = unsigned char __attribute__((vector_size(16)));
  char* p = text.data();
  const size_t size = text.size();
  size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    Bytes16 bytes;
    std::memcpy(&bytes, p + at, 16);
    // Each comparison gives 0xFF or 0 per byte, so the mask lets 32 be subtracted from letters
    // alone: 97 becomes 65.
    const auto lower = reinterpret_cast<Bytes16>((bytes >= 'a') & (bytes <= 'z'));
    bytes -= lower & static_cast<unsigned char>('a' - 'A');
    std::memcpy(p + at, &bytes, 16);
  }
  // Takes the up to 15 bytes left over: of 20, the last four.
  for (; at < size; ++at)
    if (p[at] >= 'a' && p[at] <= 'z') p[at] = static_cast<char>(p[at] - 'a' + 'A');
}

Text UpperCase(const Text& text) {
  Text result = text;
  UpperCaseInPlace(result);
  return result;
}

Text TrimSpaces(const Text& text) {
  const size_t first = text.find_first_not_of(' ');
  // Empty text and text of spaces alone both end here.
  if (first == Text::npos) return Text();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Bytes compare as unsigned, so 0x80 sorts after "z"; when one text begins the other, the shorter
// comes first.
int CompareText(const Text& a, const Text& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace kavrin
