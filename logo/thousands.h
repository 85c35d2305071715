#pragma once
// Byte counts for people: thousands separated by commas (47,608).

#include <cstdint>
#include <string>

namespace kavrin {

inline std::string Thousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace kavrin
