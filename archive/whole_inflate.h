#pragma once
// A deflated member small enough to hold, decoded in one call: libdeflate
// decodes a buffer whole with far fewer instructions than zlib's stream and
// needs no window. Only a member that decodes cleanly is taken; for
// anything else the stream is asked, which says what is wrong as it always
// has.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kavrin {

// The data the stored bytes decode to when they hold one whole deflate
// stream (bytes after its end are passed over) of exactly size bytes whose
// CRC-32 is crc; nullptr for anything else. libdeflate also reads a few
// streams that break the format's rules, which zlib refuses (codes the
// format reserves, a run of code lengths past their count): such a member
// is taken when what it gives has the recorded size and CRC.
std::unique_ptr<char[]> InflateWhole(std::string_view stored, size_t size, uint32_t crc);

}  // namespace kavrin
