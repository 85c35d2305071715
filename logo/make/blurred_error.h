#pragma once
// The error of a 16-colour picture against its target as BlurredPsnr sees
// it, kept up to date pixel change by pixel change: what the blurred
// searches weigh each change by.

#include <array>
#include <cstddef>
#include <vector>

#include "logo/make/quality.h"
#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

// How far a change at one pixel reaches: twice the blur's radius.
constexpr int kBlurReach = 2 * kBlurRadius;
// The blur's autocorrelation along one axis, offsets -kBlurReach to
// kBlurReach: how much two changes that far apart share of the blurred
// error (along both axes, the product).
using Correlation = std::array<double, 2 * kBlurReach + 1>;

// c[p], the error (shown - target) blurred by the autocorrelation (as if
// zero outside the picture): the squared blurred error changes by
// 2 d . c[p] + |d|^2 a0 when pixel p changes by d. `threads` share the
// start; the values are the same on any number.
class BlurredError {
 public:
  BlurredError(const RgbImage& target, const Picture& shown, const Palette& palette, int threads);

  const double* At(int x, int y) const { return &c_[Index(x, y)]; }
  const Correlation& a() const { return a_; }
  double a0() const { return a0_; }

  // Pixel (x, y) changed by d (3 channels): c moves within kBlurReach of it.
  void Apply(int x, int y, const double* d);
  // The pixels first, first + step, ... before end of row y, each changed
  // by d.
  void Apply(int first, int end, int step, int y, const double* d);

 private:
  size_t Index(int x, int y) const { return (size_t(y) * w_ + x) * 3; }

  int w_, h_;
  Correlation a_;
  double a0_;
  std::vector<double> c_;
};

// The colour to - from, per channel.
struct Step {
  double d[3];
};
Step Difference(const Rgb& to, const Rgb& from);

// The colour whose change from `now`, at pixels whose c adds up to `c`
// and whose share of one another's change is `self` (a0 for one pixel),
// lowers the blurred error most; `now` when none does. `change` is by how
// much (negative).
int BestColour(const Palette& palette, int now, const double* c, double self, double* change);

}  // namespace kavrin
