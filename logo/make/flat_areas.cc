#include "logo/make/flat_areas.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace kavrin {
namespace {

// A step between neighbours of at most this much on every channel (and
// not none) is a slope, not an edge: 8-bit gradients step by 1 or 2,
// pixel artists' shades and anti-aliased edges by more.
constexpr int kSlopeStep = 4;
// ... where the colours within two pixels span at most this much: along
// an anti-aliased edge that runs nearly level, neighbours differ little
// too, but the edge spans far more.
constexpr int kSlopeSpan = 48;
// Flat colour has no slope within this many pixels: a band of an 8-bit
// sky can be a few pixels tall and still a gradient.
constexpr int kSlopeReach = 8;

int Step(const uint8_t* a, const uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// out[i] = 1 where in[j] is 1 for some j within `reach` of i; n values
// `stride` apart.
void Widen(const uint8_t* in, uint8_t* out, int n, size_t stride, int reach) {
  std::vector<int> before(n);
  for (int i = 0, last = -reach - 1; i < n; ++i) {
    if (in[i * stride]) last = i;
    before[i] = i - last;
  }
  for (int i = n - 1, next = n + reach; i >= 0; --i) {
    if (in[i * stride]) next = i;
    out[i * stride] = std::min(before[i], next - i) <= reach;
  }
}

// The same over both directions: a square of 2 reach + 1 pixels a side.
std::vector<uint8_t> Widened(const std::vector<uint8_t>& in, int w, int h, int reach) {
  std::vector<uint8_t> across(in.size()), out(in.size());
  for (int y = 0; y < h; ++y) Widen(&in[size_t(y) * w], &across[size_t(y) * w], w, 1, reach);
  for (int x = 0; x < w; ++x) Widen(&across[x], &out[x], h, size_t(w), reach);
  return out;
}

// Per pixel, the span (largest less smallest, on the channel where that
// is most) of the colours within `reach` pixels.
std::vector<int> Spans(const RgbImage& image, int reach) {
  const int w = image.width, h = image.height;
  std::vector<int> out(size_t(w) * h, 0);
  std::vector<uint8_t> lo(size_t(w) * h * 3), hi(lo.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        uint8_t a = 255, b = 0;
        for (int xx = std::max(0, x - reach); xx <= std::min(w - 1, x + reach); ++xx) {
          a = std::min(a, image.At(xx, y)[c]), b = std::max(b, image.At(xx, y)[c]);
        }
        lo[(size_t(y) * w + x) * 3 + c] = a, hi[(size_t(y) * w + x) * 3 + c] = b;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int a = 255, b = 0;
        for (int yy = std::max(0, y - reach); yy <= std::min(h - 1, y + reach); ++yy) {
          a = std::min<int>(a, lo[(size_t(yy) * w + x) * 3 + c]);
          b = std::max<int>(b, hi[(size_t(yy) * w + x) * 3 + c]);
        }
        out[size_t(y) * w + x] = std::max(out[size_t(y) * w + x], b - a);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> FlatAreas(const RgbImage& image) {
  const int w = image.width, h = image.height;
  const std::vector<int> spans = Spans(image, 2);
  std::vector<uint8_t> slope(size_t(w) * h, 0), same(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool gentle = false, equal = false;
      for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
        const int step = Step(image.At(x, y), image.At(x + dx, y + dy));
        equal |= step == 0;
        gentle |= step > 0 && step <= kSlopeStep;
      }
      slope[size_t(y) * w + x] = gentle && spans[size_t(y) * w + x] <= kSlopeSpan;
      same[size_t(y) * w + x] = equal;
    }
  }
  const std::vector<uint8_t> near_slope = Widened(slope, w, h, kSlopeReach);
  std::vector<uint8_t> flat(size_t(w) * h);
  for (size_t i = 0; i < flat.size(); ++i) flat[i] = same[i] && !near_slope[i];
  return Widened(flat, w, h, kFlatReach);
}

double FlatShare(const std::vector<uint8_t>& flat) {
  if (flat.empty()) return 0;
  return double(std::accumulate(flat.begin(), flat.end(), size_t{0})) / double(flat.size());
}

}  // namespace kavrin
