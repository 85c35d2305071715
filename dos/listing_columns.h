#pragma once
// The columns of the archive listing that pkunzip writes and the utility
// reads back: one contract for both sides. Columns count from 1.

namespace kavrin::listing {

// Every member's name begins here, so that a name's ".RLE" never begins
// earlier; no other line holds a name at or after it.
constexpr int kNameColumn = 62;

// A member line's uncompressed size stands in its first seven columns.
constexpr int kSizeColumns = 7;

// Its CRC-32, eight hex digits, stands in the eight columns from here.
constexpr int kCrcColumn = 53;
constexpr int kCrcWidth = 8;

}  // namespace kavrin::listing
