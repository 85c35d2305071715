#pragma once
// Writing 4-bit run-length logos. Encoded runs repeat the two colours of
// their byte for up to 255 pixels; absolute runs give each pixel. Absolute
// runs are always of even length: Pillow 9.4 (and what is built on it)
// reads an odd one a pixel short, and even runs cost nothing more.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

constexpr int kMaxEncodedRun = 255;
constexpr int kMinAbsoluteRun = 4;    // 3 is allowed, but odd
constexpr int kMaxAbsoluteRun = 254;  // 255 is allowed, but odd

// Bytes of one run: the two-byte code plus, for absolute runs, the pixels
// packed two to a byte and padded to a whole 16-bit word.
constexpr size_t EncodedRunBytes() { return 2; }
constexpr size_t AbsoluteRunBytes(int pixels) {
  const size_t data = (static_cast<size_t>(pixels) + 1) / 2;
  return 2 + data + data % 2;
}

// `count` pixels, 1 to 255, alternating first, second, first...
void AppendEncodedRun(std::vector<uint8_t>& row, int count, uint8_t first, uint8_t second);
// `pixels` must hold an even number of indices from 4 to 254.
void AppendAbsoluteRun(std::vector<uint8_t>& row, std::span<const uint8_t> pixels);

// The whole file from each row's runs, top row first (`rows.size()` is the
// height): headers, the 16 palette entries, the rows bottom-up each closed
// by end-of-line, then end-of-bitmap.
std::vector<uint8_t> AssembleRle(int width, std::span<const std::vector<uint8_t>> rows,
                                 const Palette& palette);

// Replaces the 16 palette entries of a file AssembleRle wrote.
void SetRlePalette(std::vector<uint8_t>& file, const Palette& palette);

// The runs of one row with the fewest bytes that reproduce it exactly.
std::vector<uint8_t> EncodeRowLossless(std::span<const uint8_t> row);

// The whole picture, without loss, in as few bytes as these runs allow.
std::vector<uint8_t> EncodeRle(const Picture& picture, const Palette& palette = kVgaPalette);

}  // namespace kavrin
