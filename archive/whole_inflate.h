#pragma once
// A deflated member small enough to hold, decoded in one call: libdeflate
// decodes a buffer whole in well under half the instructions of zlib's
// stream. Only a member that decodes cleanly is taken; for anything else
// the stream is asked, which says what is wrong as it always has.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kavrin {

// The data the stored bytes decode to when they hold one whole deflate
// stream (bytes after its end are passed over) of exactly size bytes whose
// CRC-32 is crc; nullptr for anything else.
std::unique_ptr<char[]> InflateWhole(std::string_view stored, size_t size, uint32_t crc);

}  // namespace kavrin
