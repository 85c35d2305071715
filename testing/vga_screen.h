#pragma once
// The screen the sample drive's stand-in loader writes with "WIN /D", and
// pictures as the peers decode them (Pillow, ImageMagick), to compare the
// two pixel by pixel.

#include <cstddef>
#include <string>
#include <utility>

#include "testing/temp_drive.h"

namespace kavrin::testing {

// PLANES.DMP: four planes of 640 x 480 pixels, a bit each, the attribute
// controller's registers 0 to 14h and the DAC's 256 entries of 6-bit red,
// green and blue.
class VgaScreen {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr size_t kPlane = kWidth * kHeight / 8, kAttributes = 0x15;
  explicit VgaScreen(std::string dump) : dump_(std::move(dump)) {}
  bool Whole() const { return dump_.size() == 4 * kPlane + kAttributes + 256 * 3; }

  int Index(int x, int y) const;  // the pixel's value, 0 to 15
  // The DAC entry a pixel value shows, three bytes: its palette register,
  // completed by the colour select register as the mode control register says.
  std::string Colour(int index) const;

 private:
  int Attribute(int i) const { return static_cast<unsigned char>(dump_[4 * kPlane + i]); }
  std::string dump_;
};

// A picture as a peer decodes it: 8-bit red, green and blue a pixel, top
// line first, and the colour table index of each pixel where the peer
// gives it; error says why there is none.
struct DecodedPicture {
  int width = 0, height = 0;
  std::string rgb, index, error;
};
DecodedPicture PillowDecodes(const TempDrive& scratch, const std::string& picture);
DecodedPicture MagickDecodes(const TempDrive& scratch, const std::string& picture);

// Where the screen is not the picture drawn from the top left corner, cut
// at the screen's edges, on pixel value 0: the first such pixel, or "".
std::string Differences(const VgaScreen& screen, const DecodedPicture& picture);

}  // namespace kavrin::testing
