#pragma once
// Direct binary search on the blurred error: each pixel in turn takes the
// palette colour that lowers the error seen through BlurredPsnr's blur the
// most, pass after pass until no pixel changes or max_passes have been
// made (toggles only, no swaps). With no byte budget, for pictures the
// dithered search draws with bytes to spare, and the logo quality
// benchmark's reference; within the bytes the picture takes, for the rest.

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
  std::vector<uint8_t> bytes;  // its .RLE file (BlurredSearch's: each row in its fewest bytes)
  int passes = 0;
};

// Starts from `start` (a dithered logo of `target` in `palette`); the
// pixels `kept` marks (1 a pixel, top row first, or empty) keep their
// colours.
BlurredLogo BlurredSearch(const RgbImage& target, const Picture& start, const Palette& palette,
                          std::span<const uint8_t> kept = {}, int max_passes = 40);

// The same search within a file of `budget` bytes (or of `start`'s, if
// more), from `start`: a picture and a file AssembleRle wrote of it, whose
// runs the search starts from, or no file, for each row's fewest bytes. The
// moves that keep each row's runs and bytes, or fewer (another colour for
// a pixel of an absolute run, or for all the pixels of one of an encoded
// run's two colours, or a pixel at a boundary between encoded runs going
// over to the other run), and with what the budget leaves, splits of
// encoded runs where a pixel's change lowers the error most for its
// bytes. `threads` share the work; the result is the same on any number.
BlurredLogo BlurredSearchWithinBytes(const RgbImage& target, const BlurredLogo& start,
                                     const Palette& palette, std::span<const uint8_t> kept,
                                     size_t budget, int max_passes, int threads = 1);

}  // namespace kavrin
