#pragma once
// 16-colour pictures and their encoding as 4-bit run-length-encoded
// device-independent bitmaps (the .RLE start-up logo format).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrin {

constexpr int kLogoWidth = 640;
constexpr int kLogoHeight = 480;
// The largest picture that still fits into WIN.COM beside its two pieces.
constexpr size_t kMaxLogoBytes = 47608;

// Colour indices 0 to 15 into the standard VGA palette, top row first.
class Picture {
 public:
  Picture(int width, int height, uint8_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, uint8_t colour) { pixels_[Index(x, y)] = colour & 15; }
  // Fills the rectangle [x0, x1) x [y0, y1), clipped to the picture.
  void FillRect(int x0, int y0, int x1, int y1, uint8_t colour);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// The whole file: "BM" header, 40-byte information header with compression
// 2, the 16 VGA colours, then the rows bottom-up in encoded runs, each row
// closed by end-of-line and the bitmap by end-of-bitmap.
std::vector<uint8_t> EncodeRle4(const Picture& picture);

}  // namespace kavrin
