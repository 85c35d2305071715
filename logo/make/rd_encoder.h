#pragma once
// The run search that trades error for bytes. Each row is a shortest path
// over run choices (one- and two-colour encoded runs, even absolute runs)
// costing squared error + lambda x bytes; lambda is searched until the
// whole file meets the budget. Rows are searched in parallel.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

struct RdOptions {
  size_t budget = kMaxLogoBytes;
  // Carries each pixel's error to its right-hand neighbour inside the
  // search, and lets every odd row make up for the rows above and below.
  bool dither = false;
  // Without it, the error weighed is squared RGB error plus squared luma
  // error, for the structure the eye (and SSIM) sees.
  int threads = 1;
  double first_lambda = 1e3;  // where the search for lambda starts
  // With dither: the share of a pixel's error the next pixel takes on.
  float carry = 0.5f;
  // With dither: one sweep over the rows instead of two, for comparing
  // settings in half the time (the second sweep adds about as much to
  // each).
  bool one_sweep = false;
  // With dither: 1 for each pixel (top row first) where no error is
  // carried to it or from it, 0 elsewhere; empty for none such.
  std::span<const uint8_t> flat{};
  // The search for lambda stops once a try that fits is within this share
  // of the budget.
  double near = 0.997;
  // Without dithering: rows of the closest try over the budget replace
  // rows of the one that fits, while the whole still fits.
  bool fill_budget = false;
};

struct RdLogo {
  std::vector<uint8_t> bytes;  // the whole .RLE file
  Picture picture{0, 0};
  double lambda = 0;  // the cost multiplier that met the budget
  int passes = 0;     // searches of the whole picture it took
  // The greatest lambda a search tried that went over the budget; 0 for
  // none.
  double over = 0;
};

// The fewest bytes any logo of this size takes: every row one colour.
size_t SmallestRleBytes(int width, int height);

// `image.width` and `height` at most 640x480; `options.budget` at least
// SmallestRleBytes. The result always meets the budget.
RdLogo EncodeWithinBudget(const RgbImage& image, const Palette& palette,
                          const RdOptions& options);

// The same, going on from `fitting`, a search made with this palette that
// meets the budget: it is not searched again, and lambdas below its own
// are tried, but (without filling the budget) none at or below
// `fitting.over`. `passes` counts the new searches alone.
RdLogo EncodeBelow(const RgbImage& image, const Palette& palette, const RdOptions& options,
                   RdLogo fitting);

// One search of the whole picture at a fixed lambda (for measuring).
RdLogo EncodeAtLambda(const RgbImage& image, const Palette& palette, double lambda,
                      const RdOptions& options);

}  // namespace kavrin
