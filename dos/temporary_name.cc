/*
 * Builds and recognises names of one fixed shape; the format string in TemporaryName and the
 * constants used by IsTemporaryName spell the same pattern, so they must change together.
 */
#include "dos/temporary_name.h"

#include <cctype>
#include <cstdio>

namespace kavrin {

namespace {

constexpr std::string_view kHead = "~KV";
constexpr std::string_view kTail = ".TMP";
constexpr size_t kDigits = 5;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string TemporaryName(uint32_t number) {
  char name[16];
  // %05X sets only a least width, so the mask is what keeps 0x100000 from giving six digits; it
  // becomes 00000.
  std::snprintf(name, sizeof name, "~KV%05X.TMP", number & 0xFFFFFu);
  return name;
}

bool IsTemporaryName(std::string_view host_name) {
  // The exact length, 3 + 5 + 4 = 12, keeps every substr below in range.
  if (host_name.size() != kHead.size() + kDigits + kTail.size()) return false;
  if (!SameLetters(host_name.substr(0, kHead.size()), kHead)) return false;
  if (!SameLetters(host_name.substr(kHead.size() + kDigits), kTail)) return false;
  for (const char c : host_name.substr(kHead.size(), kDigits)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace kavrin
