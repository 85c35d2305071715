#pragma once
// Loading a picture file and fitting it to the logo's 640x480 (libvips:
// the formats LoadPicture reads, in sRGB, high-quality resampling).

#include <string>

#include "logo/make/rgb_image.h"
#include "rle/rle_format.h"

namespace kavrin {

enum class Fit {
  kContain,  // the whole picture, centred on the background colour
  kCover,    // fills the frame, the overflow cut off equally at both sides
  kStretch,  // fills the frame, proportions given up
  // Icons and pixel art: each pixel becomes a square of whole pixels, the
  // largest that lets the picture fit (nearest neighbour, nothing blurred),
  // centred on the background. A picture larger than the frame is refused.
  kPixels,
  kNone,  // the picture as it is, centred; what passes the frame is cut off
};

// Throws MakeError naming the file. note, when given, gets what the user
// should know of how the picture was read ("" for nothing).
RgbImage LoadFitted(const std::string& path, Fit fit, Rgb background, std::string* note = nullptr);

}  // namespace kavrin
