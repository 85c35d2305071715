#pragma once
// The ZIP compression method numbers, each once, and the name a listing
// gives each. pkunzip reads stored, Shrink, Reduce, Implode, Deflate and
// bzip2 (archive/member_decoder.cc); the others it only names.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin::method {

constexpr uint16_t kStored = 0;
constexpr uint16_t kShrunk = 1;
constexpr uint16_t kFirstReduced = 2;  // compression factor 1
constexpr uint16_t kLastReduced = 5;   // compression factor 4
constexpr uint16_t kImploded = 6;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kDeflate64 = 9;
constexpr uint16_t kBzip2 = 12;
constexpr uint16_t kLzma = 14;
constexpr uint16_t kZstd = 93;
constexpr uint16_t kXz = 95;
constexpr uint16_t kPpmd = 98;

// The name a listing's Method column shows, in at most eight characters:
// "Stored", "Reduced3", "Deflated"; "Unknown" for a number not above.
std::string_view ListedName(uint16_t method);

}  // namespace kavrin::method
