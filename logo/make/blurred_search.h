#pragma once
// Direct binary search on the blurred error, with no byte budget: each
// pixel in turn takes the palette colour that lowers the error seen
// through BlurredPsnr's blur the most, pass after pass until no pixel
// changes or max_passes have been made (toggles only, no swaps). Pictures the dithered search draws
// with bytes to spare, and the logo quality benchmark's reference.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

struct BlurredLogo {
  Picture picture{0, 0};
  std::vector<uint8_t> bytes;  // its .RLE file, each row in the fewest bytes that draw it
  int passes = 0;
};

// Starts from `start` (a dithered logo of `target` in `palette`); the
// pixels `kept` marks (1 a pixel, top row first, or empty) keep their
// colours.
BlurredLogo BlurredSearch(const RgbImage& target, const Picture& start, const Palette& palette,
                          std::span<const uint8_t> kept = {}, int max_passes = 40);

}  // namespace kavrin
