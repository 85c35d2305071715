#pragma once
// The methods of the early DOS archivers, which libzip does not read:
// Shrink (1), Reduce (2 to 5) and Implode (6).

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin {

// The member's size bytes from its compressed data; flags are its general
// purpose flags (Implode takes its window and trees from them). Throws
// DamagedStream.
std::string DecodeLegacy(uint16_t method, uint16_t flags, std::string_view data, uint64_t size);

}  // namespace kavrin
