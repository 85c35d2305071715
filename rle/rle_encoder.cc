#include "rle/rle_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kavrin {
namespace {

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

void PutHeaders(int width, int height, const Palette& palette, std::vector<uint8_t>& out) {
  out.push_back('B');
  out.push_back('M');
  Put32(out, 0);  // file size, patched once known
  Put32(out, 0);  // reserved
  Put32(out, kRleHeaderBytes);
  Put32(out, kInfoHeaderBytes);
  Put32(out, width);
  Put32(out, height);  // positive: bottom-up, as run-length bitmaps must be
  Put16(out, 1);       // planes
  Put16(out, 4);       // bits per pixel
  Put32(out, kCompressionRle4);
  Put32(out, 0);  // image size, patched once known
  Put32(out, 0);  // horizontal resolution: unspecified
  Put32(out, 0);  // vertical resolution
  Put32(out, kPaletteColours);
  Put32(out, 0);  // all of them important
  out.resize(kRleHeaderBytes);
  SetRlePalette(out, palette);
}

// How many pixels from x on alternate between the colours at x and x + 1.
int AlternatingLength(std::span<const uint8_t> row, size_t x) {
  const size_t limit = std::min(row.size(), x + kMaxEncodedRun);
  size_t end = std::min(x + 2, limit);
  while (end < limit && row[end] == row[end - 2]) ++end;
  return static_cast<int>(end - x);
}

}  // namespace

void AppendEncodedRun(std::vector<uint8_t>& row, int count, uint8_t first, uint8_t second) {
  row.push_back(static_cast<uint8_t>(count));
  row.push_back(static_cast<uint8_t>((first & 15) << 4 | (second & 15)));
}

void AppendAbsoluteRun(std::vector<uint8_t>& row, std::span<const uint8_t> pixels) {
  row.push_back(0);
  row.push_back(static_cast<uint8_t>(pixels.size()));
  for (size_t i = 0; i < pixels.size(); i += 2) {
    row.push_back(static_cast<uint8_t>((pixels[i] & 15) << 4 | (pixels[i + 1] & 15)));
  }
  if ((pixels.size() / 2) % 2 != 0) row.push_back(0);
}

std::vector<uint8_t> AssembleRle(int width, std::span<const std::vector<uint8_t>> rows,
                                 const Palette& palette) {
  std::vector<uint8_t> out;
  const int height = static_cast<int>(rows.size());
  PutHeaders(width, height, palette, out);
  for (int y = height - 1; y >= 0; --y) {
    out.insert(out.end(), rows[y].begin(), rows[y].end());
    out.insert(out.end(), {0, 0});  // end of line
  }
  out.insert(out.end(), {0, 1});  // end of bitmap
  Patch32(out, rle_field::kFileSize, out.size());
  Patch32(out, rle_field::kImageSize, out.size() - kRleHeaderBytes);
  return out;
}

// Shortest path over the row: from each pixel, an encoded run of any length
// its alternating pattern allows, or an absolute run of any even length.
std::vector<uint8_t> EncodeRowLossless(std::span<const uint8_t> row) {
  const size_t width = row.size();
  constexpr size_t kUnreached = std::numeric_limits<size_t>::max();
  std::vector<size_t> cost(width + 1, kUnreached);
  std::vector<int> step(width + 1, 0);  // > 0: encoded run, < 0: absolute run
  cost[0] = 0;
  for (size_t x = 0; x < width; ++x) {
    auto reach = [&](int n, size_t bytes, int how) {
      if (cost[x] + bytes < cost[x + n]) cost[x + n] = cost[x] + bytes, step[x + n] = how;
    };
    const int alternating = AlternatingLength(row, x);
    for (int n = 1; n <= alternating; ++n) reach(n, EncodedRunBytes(), n);
    const int longest = static_cast<int>(std::min<size_t>(kMaxAbsoluteRun, width - x));
    for (int n = kMinAbsoluteRun; n <= longest; n += 2) reach(n, AbsoluteRunBytes(n), -n);
  }
  std::vector<int> steps;
  for (size_t x = width; x > 0; x -= std::abs(step[x])) steps.push_back(step[x]);
  std::vector<uint8_t> out;
  size_t x = 0;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const size_t n = std::abs(*it);
    if (*it > 0) {
      AppendEncodedRun(out, int(n), row[x], n > 1 ? row[x + 1] : row[x]);
    } else {
      AppendAbsoluteRun(out, row.subspan(x, n));
    }
    x += n;
  }
  return out;
}

std::vector<uint8_t> EncodeRle(const Picture& picture, const Palette& palette) {
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < picture.height(); ++y) rows.push_back(EncodeRowLossless(picture.Row(y)));
  return AssembleRle(picture.width(), rows, palette);
}

void SetRlePalette(std::vector<uint8_t>& file, const Palette& palette) {
  size_t at = kFileHeaderBytes + kInfoHeaderBytes;
  for (const Rgb& c : palette) {
    file[at] = c.b, file[at + 1] = c.g, file[at + 2] = c.r, file[at + 3] = 0;
    at += 4;
  }
}

}  // namespace kavrin
