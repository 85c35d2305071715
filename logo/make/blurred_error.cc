/*
 * Builds, for each pixel and channel, the shown colour minus the target's, weighted over its
 * neighbours by the blur's autocorrelation along rows and then columns. BestColour prices a
 * palette change from those sums alone, without blurring again. Whoever then changes a pixel must
 * pass the same difference to Apply, or later prices rest on the old picture.
 */
#include "logo/make/blurred_error.h"

#include <algorithm>

#include "logo/make/parallel.h"

namespace kavrin {
namespace {

// Each product g[i] * g[j] lands at its offset i - j, shifted so that offset 0 sits at kBlurReach.
// With a radius of 1, offsets -2 to 2 would gather 1, 2, 3, 2 and 1 products.
Correlation Autocorrelation() {
  const auto g = BlurKernel();
  Correlation a{};
  for (int i = 0; i <= 2 * kBlurRadius; ++i) {
    for (int j = 0; j <= 2 * kBlurRadius; ++j) a[i - j + kBlurReach] += g[i] * g[j];
  }
  return a;
}

}  // namespace

BlurredError::BlurredError(const RgbImage& target, const Picture& shown, const Palette& palette,
                           int threads)
    : w_(target.width), h_(target.height), a_(Autocorrelation()),
      a0_(a_[kBlurReach] * a_[kBlurReach]), c_(size_t(w_) * h_ * 3) {
  // Separable, a channel to a plane, so that the loops run as plain vector
  // code: along the rows (zero beyond the edges), then down the columns.
  constexpr int r = kBlurReach;
  const size_t n = size_t(w_) * h_;
  std::vector<double> across(3 * n);
  ParallelFor(h_, threads, [&](int y) {
    // The r zeros at either end stay zero for all three channels, so the sum below needs no edge
    // checks.
    std::vector<double> line(size_t(w_) + 2 * r, 0.0);
    for (int k = 0; k < 3; ++k) {
      for (int x = 0; x < w_; ++x) {
        const Rgb s = palette[shown.Row(y)[x]];
        line[r + x] = double(k == 0 ? s.r : k == 1 ? s.g : s.b) - target.At(x, y)[k];
      }
      double* to = &across[k * n + size_t(y) * w_];
      for (int x = 0; x < w_; ++x) {
        double sum = 0;
        for (int i = 0; i <= 2 * r; ++i) sum += a_[i] * line[x + i];
        to[x] = sum;
      }
    }
  });
  ParallelFor(h_, threads, [&](int y) {
    std::vector<double> sum(w_);
    for (int k = 0; k < 3; ++k) {
      std::fill(sum.begin(), sum.end(), 0.0);
      // Rows outside the picture are skipped, which counts them as zero.
      for (int dy = std::max(-r, -y); dy <= std::min(r, h_ - 1 - y); ++dy) {
        const double* from = &across[k * n + size_t(y + dy) * w_];
        const double weight = a_[dy + r];
        for (int x = 0; x < w_; ++x) sum[x] += weight * from[x];
      }
      for (int x = 0; x < w_; ++x) c_[Index(x, y) + k] = sum[x];
    }
  });
}

void BlurredError::Apply(int x, int y, const double* d) { Apply(x, x + 1, 1, y, d); }

void BlurredError::Apply(int first, int end, int step, int y, const double* d) {
  constexpr int r = kBlurReach;
  // The pixels' share of each column along the row, then as many rows as
  // reach, each one plain loop over the columns' channels.
  const int last = first + (end - 1 - first) / step * step;
  // From first 10, end 16 and step 2, last is 14: the columns run from 14 + r back to 10 - r, cut
  // at the edges.
  const int from = std::max(0, first - r), to = std::min(w_, last + r + 1);
  // Each thread reuses its own buffer, so calls running side by side don't mix their sums.
  thread_local std::vector<double> along;
  along.assign(size_t(to - from) * 3, 0.0);
  for (int p = first; p <= last; p += step) {
    for (int x = std::max(from, p - r); x < std::min(to, p + r + 1); ++x) {
      const double weight = a_[x - p + r];
      for (int k = 0; k < 3; ++k) along[size_t(x - from) * 3 + k] += weight * d[k];
    }
  }
  const size_t n = along.size();
  for (int dy = std::max(-r, -y); dy <= std::min(r, h_ - 1 - y); ++dy) {
    const double weight = a_[dy + r];
    double* row = &c_[Index(from, y + dy)];
    for (size_t i = 0; i < n; ++i) row[i] += weight * along[i];
  }
}

Step Difference(const Rgb& to, const Rgb& from) {
  return {{double(to.r) - from.r, double(to.g) - from.g, double(to.b) - from.b}};
}

// With c = (10, 0, 0) and self 0.5, a step of -20 in red gives -400 + 200 = -200, while -40 gives
// 0. Ties keep the lower index, and the small threshold stops rounding noise from counting as a
// gain.
int BestColour(const Palette& palette, int now, const double* c, double self, double* change) {
  int best = now;
  double best_change = -1e-9;
  for (int k = 0; k < kPaletteColours; ++k) {
    const Step s = Difference(palette[k], palette[now]);
    const double v = 2 * (s.d[0] * c[0] + s.d[1] * c[1] + s.d[2] * c[2]) +
                     (s.d[0] * s.d[0] + s.d[1] * s.d[1] + s.d[2] * s.d[2]) * self;
    if (v < best_change) best_change = v, best = k;
  }
  *change = best_change;
  return best;
}

}  // namespace kavrin
