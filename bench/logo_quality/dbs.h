#pragma once
// A reference for the dithered mode: direct binary search with no byte
// budget. Each pixel in turn takes the palette colour that lowers the error
// seen through the benchmark's blur (BlurredPsnr's Gaussian) the most,
// pass after pass until no pixel changes (toggles only, no swaps).

#include <cstddef>

#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

struct DbsLogo {
  Picture picture{0, 0};
  size_t bytes = 0;  // its file, each row in the fewest bytes that draw it
  int passes = 0;
};

// Starts from `start` (a dithered logo of `target` in `palette`).
DbsLogo DirectBinarySearch(const RgbImage& target, const Picture& start, const Palette& palette,
                           int max_passes = 12);

}  // namespace kavrin
