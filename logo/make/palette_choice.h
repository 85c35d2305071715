#pragma once
// The 16 colours a logo is drawn in.

#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

enum class PaletteChoice {
  kAuto,  // chosen for the picture by libimagequant
  kVga,   // the standard 16 VGA colours
};

// libimagequant's speed, 1 (slowest) to 10. At its default, 4, and at 1
// the palettes differ by chance more than by quality; at 10 the logos lose
// up to 0.35 dB even after refinement.
constexpr int kQuantizeSpeed = 4;

// Throws MakeError when libimagequant fails.
Palette ChoosePalette(const RgbImage& image, PaletteChoice choice, int speed = kQuantizeSpeed);

// Each colour moved to the mean of the pixels drawn in it (a colour no
// pixel uses stays as it is).
Palette AverageOver(const RgbImage& image, const Picture& picture, const Palette& palette);
// The colours that bring the picture drawn in them closest to the image
// when both are blurred as BlurredPsnr blurs them (least squares over the
// 16 colours; a colour no pixel uses stays as it is): for a dithered
// picture, where a colour's pixels' mean is not what the eye sees.
// `threads` share the work; the result is the same on any number.
Palette FitForBlurred(const RgbImage& image, const Picture& picture, const Palette& palette,
                      int threads = 1);
// Each pixel in the palette colour nearest to it, by squared RGB distance.
Picture NearestColours(const RgbImage& image, const Palette& palette);
// Rounds of nearest colours then means (k-means): lowers the error of
// nearest-colour drawing, which libimagequant, choosing for dithering and
// for the eye, leaves higher than it need be. Shares the rows among
// `threads`; the result does not depend on how many.
Palette RefineForNearest(const RgbImage& image, const Palette& palette, int rounds,
                         int threads = 1);

}  // namespace kavrin
