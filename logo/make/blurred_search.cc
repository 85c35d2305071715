#include "logo/make/blurred_search.h"

#include <array>
#include <cmath>
#include <vector>

#include "rle/rle_encoder.h"

namespace kavrin {
namespace {

// BlurredPsnr's Gaussian: sigma 1.5, 11 taps, normalised.
constexpr int kRadius = 5;
constexpr double kSigma = 1.5;
// Its autocorrelation: how much a change at one pixel and a change at
// another, dx apart, share of the blurred error.
constexpr int kReach = 2 * kRadius;

std::array<double, 2 * kReach + 1> Autocorrelation() {
  std::array<double, 2 * kRadius + 1> g;
  double sum = 0;
  for (int i = -kRadius; i <= kRadius; ++i) sum += g[i + kRadius] = std::exp(-i * i / (2 * kSigma * kSigma));
  for (double& v : g) v /= sum;
  std::array<double, 2 * kReach + 1> a{};
  for (int i = 0; i <= 2 * kRadius; ++i) {
    for (int j = 0; j <= 2 * kRadius; ++j) a[i - j + kReach] += g[i] * g[j];
  }
  return a;
}

}  // namespace

BlurredLogo BlurredSearch(const RgbImage& target, const Picture& start, const Palette& palette,
                          std::span<const uint8_t> kept, int max_passes) {
  const int w = target.width, h = target.height;
  const auto a = Autocorrelation();
  const double a0 = a[kReach] * a[kReach];
  BlurredLogo out;
  out.picture = start;
  // c[p] = the error (shown - target) blurred by the autocorrelation: the
  // blurred error changes by 2 d . c[p] + |d|^2 a0 when pixel p changes by d.
  std::vector<double> error(size_t(w) * h * 3), across(error.size()), c(error.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb shown = palette[out.picture.Row(y)[x]];
      const uint8_t* t = target.At(x, y);
      const size_t i = (size_t(y) * w + x) * 3;
      error[i] = shown.r - t[0], error[i + 1] = shown.g - t[1], error[i + 2] = shown.b - t[2];
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int dx = -kReach; dx <= kReach; ++dx) {
        if (x + dx < 0 || x + dx >= w) continue;
        for (int k = 0; k < 3; ++k) {
          across[(size_t(y) * w + x) * 3 + k] += a[dx + kReach] * error[(size_t(y) * w + x + dx) * 3 + k];
        }
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int dy = -kReach; dy <= kReach; ++dy) {
      if (y + dy < 0 || y + dy >= h) continue;
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < 3; ++k) {
          c[(size_t(y) * w + x) * 3 + k] += a[dy + kReach] * across[(size_t(y + dy) * w + x) * 3 + k];
        }
      }
    }
  }
  for (out.passes = 0; out.passes < max_passes;) {
    ++out.passes;
    size_t changed = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!kept.empty() && kept[size_t(y) * w + x]) continue;
        uint8_t& index = out.picture.Row(y)[x];
        const Rgb now = palette[index];
        const double* cp = &c[(size_t(y) * w + x) * 3];
        int best = index;
        double best_change = -1e-9;
        double best_d[3] = {};
        for (int k = 0; k < kPaletteColours; ++k) {
          const double d[3] = {double(palette[k].r) - now.r, double(palette[k].g) - now.g,
                               double(palette[k].b) - now.b};
          const double change = 2 * (d[0] * cp[0] + d[1] * cp[1] + d[2] * cp[2]) +
                                (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * a0;
          if (change < best_change) {
            best_change = change, best = k;
            best_d[0] = d[0], best_d[1] = d[1], best_d[2] = d[2];
          }
        }
        if (best == index) continue;
        index = uint8_t(best);
        ++changed;
        for (int dy = -kReach; dy <= kReach; ++dy) {
          if (y + dy < 0 || y + dy >= h) continue;
          for (int dx = -kReach; dx <= kReach; ++dx) {
            if (x + dx < 0 || x + dx >= w) continue;
            const double weight = a[dy + kReach] * a[dx + kReach];
            double* cq = &c[(size_t(y + dy) * w + x + dx) * 3];
            for (int k = 0; k < 3; ++k) cq[k] += weight * best_d[k];
          }
        }
      }
    }
    if (changed == 0) break;
  }
  std::vector<std::vector<uint8_t>> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = EncodeRowLossless(out.picture.Row(y));
  out.bytes = AssembleRle(w, rows, palette);
  return out;
}

}  // namespace kavrin
