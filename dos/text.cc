#include "dos/text.h"

#include <algorithm>

namespace kavrin {

Text UpperCase(const Text& text) {
  Text result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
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
