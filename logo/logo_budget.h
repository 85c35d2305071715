#pragma once
// The bytes a made or added logo may have: what kavrin takes, and what
// WIN.COM can hold beside its two pieces.

#include <cstdint>
#include <optional>

namespace kavrin {

// The largest .COM program DOS loads: a 64 KB segment less the 256 bytes
// in front of the program.
constexpr uint64_t kComProgramLimit = 65536 - 256;

// Pure. override_bytes when given; else kavrin's own limit, and no more
// than fits beside the two pieces in a .COM program when their size is
// known.
uint64_t LogoBudget(std::optional<uint64_t> override_bytes, std::optional<uint64_t> pieces_bytes);

}  // namespace kavrin
