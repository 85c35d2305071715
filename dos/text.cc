#include "dos/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kavrin {

// Eight bytes at a time: a byte's low seven bits plus (128 - 'a') reach its
// top bit from 'a' on, plus (128 - 'z' - 1) from past 'z' on; bytes with the
// top bit set are no letters. A listing of many members is many lines.
void UpperCaseInPlace(Text& text) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x80 * kOnes;
  char* p = text.data();
  const size_t size = text.size();
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    const uint64_t low = word & ~kHigh;
    const uint64_t from_a = low + (0x80 - 'a') * kOnes;
    const uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
    const uint64_t lower = from_a & ~past_z & ~word & kHigh;
    word -= lower >> 2;
    std::memcpy(p + at, &word, 8);
  }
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
  if (first == Text::npos) return Text();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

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
