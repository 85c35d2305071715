#include "testing/logo_bytes.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "rle/rle_encoder.h"
#include "testing/temp_drive.h"

namespace kavrin::testing {
namespace {

void PutLe32(std::string& file, size_t at, size_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}

// Runs that fill exactly `bytes` (even) with the noise: absolute runs of
// up to 254 pixels along each row, two-byte runs where an absolute one no
// longer fits, end-of-line where a row is full.
std::string Runs(size_t bytes, const std::string& noise) {
  std::string runs;
  size_t taken = 0;
  int x = 0;
  int y = 0;
  while (runs.size() < bytes) {
    const size_t left = bytes - runs.size();
    const int room = kLogoWidth - x;
    int pixels = std::min({kMaxAbsoluteRun, room - room % 2, static_cast<int>(left - 2) * 2});
    while (pixels >= kMinAbsoluteRun && AbsoluteRunBytes(pixels) > left) pixels -= 2;
    if (pixels >= kMinAbsoluteRun) {
      runs += '\0';
      runs += static_cast<char>(pixels);
      const size_t data = AbsoluteRunBytes(pixels) - 2;
      runs += noise.substr(taken, data);
      taken += data;
      x += pixels;
    } else if (room > 0) {
      runs += '\x01';
      runs += noise[taken++];
      x += 1;
    } else {
      if (++y == kLogoHeight) throw std::invalid_argument("more noise than a logo holds");
      runs += std::string("\0\0", 2);
      x = 0;
    }
  }
  return runs;
}

}  // namespace

std::string LogoBytes(size_t size, unsigned seed) {
  constexpr size_t kEnd = 2;
  if (size < kRleHeaderBytes + kEnd) throw std::invalid_argument("a logo has its headers and end");
  const std::vector<std::vector<uint8_t>> rows(kLogoHeight);
  const std::vector<uint8_t> empty = AssembleRle(kLogoWidth, rows, kVgaPalette);
  std::string file(empty.begin(), empty.begin() + kRleHeaderBytes);
  const size_t data = size - kRleHeaderBytes;
  const size_t runs = (data - kEnd) & ~size_t{1};
  file += Runs(runs, RandomBytes(runs, seed));
  file += std::string("\0\1", 2);
  file.resize(size, '\0');  // an odd size ends in one byte of padding
  PutLe32(file, rle_field::kFileSize, size);
  PutLe32(file, rle_field::kImageSize, data);
  return file;
}

}  // namespace kavrin::testing
