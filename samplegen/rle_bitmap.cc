#include "samplegen/rle_bitmap.h"

#include <algorithm>
#include <array>

namespace kavrin {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kPaletteBytes = 16 * 4;
constexpr uint32_t kCompressionRle4 = 2;
constexpr int kMaxRun = 255;

// The VGA text-mode colours in their usual order, as RGB.
constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = (value >> (8 * i)) & 0xFF;
}

// An encoded run repeats a pair of colours, so besides solid spans it also
// packs fine two-colour patterns (dither, checks) into one two-byte code.
void EncodeRow(const Picture& picture, int y, std::vector<uint8_t>& out) {
  const int width = picture.width();
  int x = 0;
  while (x < width) {
    const uint8_t first = picture.At(x, y);
    const uint8_t second = x + 1 < width ? picture.At(x + 1, y) : first;
    const int limit = std::min(kMaxRun, width - x);
    int run = 1;
    while (run < limit && picture.At(x + run, y) == (run % 2 == 0 ? first : second)) ++run;
    out.push_back(static_cast<uint8_t>(run));
    out.push_back(static_cast<uint8_t>(first << 4 | second));
    x += run;
  }
  out.push_back(0);  // end of line
  out.push_back(0);
}

void PutHeaders(const Picture& picture, std::vector<uint8_t>& out) {
  out.push_back('B');
  out.push_back('M');
  Put32(out, 0);  // file size, patched once known
  Put32(out, 0);  // reserved
  Put32(out, kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes);
  Put32(out, kInfoHeaderBytes);
  Put32(out, picture.width());
  Put32(out, picture.height());  // positive: bottom-up, as RLE requires
  Put16(out, 1);                 // planes
  Put16(out, 4);                 // bits per pixel
  Put32(out, kCompressionRle4);
  Put32(out, 0);  // image size, patched once known
  Put32(out, 0);  // horizontal resolution: unspecified
  Put32(out, 0);  // vertical resolution
  Put32(out, 16);  // colours used
  Put32(out, 0);   // all of them important
  for (uint32_t rgb : kVgaColours) Put32(out, rgb);  // little-endian gives B, G, R, 0
}

}  // namespace

Picture::Picture(int width, int height, uint8_t fill)
    : width_(width), height_(height),
      pixels_(static_cast<size_t>(width) * height, fill & 15) {}

void Picture::FillRect(int x0, int y0, int x1, int y1, uint8_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) Set(x, y, colour);
  }
}

std::vector<uint8_t> EncodeRle4(const Picture& picture) {
  std::vector<uint8_t> out;
  PutHeaders(picture, out);
  const size_t data_start = out.size();
  for (int y = picture.height() - 1; y >= 0; --y) EncodeRow(picture, y, out);
  out.push_back(0);  // end of bitmap
  out.push_back(1);
  Patch32(out, 2, out.size());
  Patch32(out, 34, out.size() - data_start);
  return out;
}

}  // namespace kavrin
