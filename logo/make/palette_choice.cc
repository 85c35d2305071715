#include "logo/make/palette_choice.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "logo/make/make_error.h"
#include "logo/make/parallel.h"
#include "logo/make/quality.h"

namespace kavrin {
namespace {

// libimagequant shares its work among OpenMP threads. On a 640x480 picture
// that gains nothing, and on a busy machine the waiting threads' spinning
// cost up to 5 s of processor time and 3 s of wall time, against 0.1 s on
// one thread; so it runs on the calling thread alone.
class OneOpenMpThread {
 public:
  OneOpenMpThread() : before_(omp_get_max_threads()) { omp_set_num_threads(1); }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;
  ~OneOpenMpThread() { omp_set_num_threads(before_); }

 private:
  int before_;
};

struct Free {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

using Levels = std::array<double, kPaletteColours>;

// The least-squares system for the colours, one right-hand side a channel.
struct Normal {
  double m[kPaletteColours][kPaletteColours];
  Levels b[3];
};

// Solves the system for channel k with the colours in `held` kept at
// `value` (Gaussian elimination with partial pivoting).
Levels Solve(const Normal& normal, int k, const std::array<bool, kPaletteColours>& held,
             const Levels& value) {
  int free[kPaletteColours], n = 0;
  for (int c = 0; c < kPaletteColours; ++c) {
    if (!held[c]) free[n++] = c;
  }
  double a[kPaletteColours][kPaletteColours + 1];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = normal.m[free[i]][free[j]];
    a[i][n] = normal.b[k][free[i]];
    for (int c = 0; c < kPaletteColours; ++c) {
      if (held[c]) a[i][n] -= normal.m[free[i]][c] * value[c];
    }
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    std::swap(a[col], a[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col] / a[col][col];
      for (int j = col; j <= n; ++j) a[r][j] -= f * a[col][j];
    }
  }
  Levels out = value;
  for (int i = 0; i < n; ++i) out[free[i]] = a[i][n] / a[i][i];
  return out;
}

// The least-squares levels of channel k within 0 to 255: a level the
// unbounded answer puts outside is held at the bound and the rest are
// solved again, since clamping alone leaves the others where they made up
// for it.
Levels SolveWithin(const Normal& normal, int k) {
  std::array<bool, kPaletteColours> held{};
  Levels value{};
  Levels levels = Solve(normal, k, held, value);
  for (int round = 0; round < kPaletteColours; ++round) {
    bool moved = false;
    for (int c = 0; c < kPaletteColours; ++c) {
      if (held[c] || (levels[c] >= 0 && levels[c] <= 255)) continue;
      held[c] = true, value[c] = levels[c] < 0 ? 0 : 255, moved = true;
    }
    if (!moved) break;
    levels = Solve(normal, k, held, value);
  }
  return levels;
}

}  // namespace

Palette ChoosePalette(const RgbImage& image, PaletteChoice choice, int speed) {
  if (choice == PaletteChoice::kVga) return kVgaPalette;
  std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4, 255);
  for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
    for (int c = 0; c < 3; ++c) rgba[4 * i + c] = image.rgb[3 * i + c];
  }
  const OneOpenMpThread one_thread;
  std::unique_ptr<liq_attr, Free> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), kPaletteColours) != LIQ_OK ||
      liq_set_speed(attr.get(), speed) != LIQ_OK) {
    throw MakeError("libimagequant cannot be set up");
  }
  std::unique_ptr<liq_image, Free> input(
      liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
  liq_result* raw = nullptr;
  if (!input || liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK) {
    throw MakeError("libimagequant cannot choose 16 colours for the picture");
  }
  std::unique_ptr<liq_result, Free> result(raw);
  const liq_palette* chosen = liq_get_palette(result.get());
  // Unused entries stay black: the search never picks a colour twice over.
  Palette palette{};
  for (unsigned i = 0; i < chosen->count && i < kPaletteColours; ++i) {
    palette[i] = {chosen->entries[i].r, chosen->entries[i].g, chosen->entries[i].b};
  }
  return palette;
}

Palette AverageOver(const RgbImage& image, const Picture& picture, const Palette& palette) {
  double sum[kPaletteColours][3] = {};
  size_t count[kPaletteColours] = {};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t c = picture.At(x, y);
      const uint8_t* p = image.At(x, y);
      for (int k = 0; k < 3; ++k) sum[c][k] += p[k];
      ++count[c];
    }
  }
  Palette out = palette;
  for (int c = 0; c < kPaletteColours; ++c) {
    if (count[c] == 0) continue;
    auto mean = [&](int k) { return static_cast<uint8_t>(std::lround(sum[c][k] / count[c])); };
    out[c] = {mean(0), mean(1), mean(2)};
  }
  return out;
}

Palette FitForBlurred(const RgbImage& image, const Picture& picture, const Palette& palette,
                      int threads) {
  const int w = image.width, h = image.height;
  const size_t n = size_t(w) * h;
  // Each colour's share of every blurred pixel, and the blurred image: one
  // plane a job.
  std::vector<std::vector<double>> share(kPaletteColours);
  std::vector<double> target[3];
  ParallelFor(kPaletteColours + 3, threads, [&](int job) {
    if (job >= kPaletteColours) {
      const int k = job - kPaletteColours;
      std::vector<double> in(n);
      for (size_t i = 0; i < n; ++i) in[i] = image.rgb[3 * i + k];
      target[k] = BlurPlane(std::move(in), w, h);
      return;
    }
    std::vector<double> in(n, 0.0);
    bool used = false;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (picture.At(x, y) == job) in[size_t(y) * w + x] = 1, used = true;
      }
    }
    if (used) share[job] = BlurPlane(std::move(in), w, h);
  });
  // The normal equations, m x colours = b, a row of them a job; a small
  // pull towards the colours as they are keeps rarely used ones in place.
  Normal normal{};
  ParallelFor(kPaletteColours, threads, [&](int c) {
    const Rgb old = palette[c];
    const double was[3] = {double(old.r), double(old.g), double(old.b)};
    if (share[c].empty()) {
      normal.m[c][c] = 1;
      for (int k = 0; k < 3; ++k) normal.b[k][c] = was[k];
      return;
    }
    // m is symmetric: each row its half from the diagonal on.
    for (int d = c; d < kPaletteColours; ++d) {
      if (share[d].empty()) continue;
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += share[c][i] * share[d][i];
      normal.m[c][d] = sum;
    }
    constexpr double kPull = 1.0;
    normal.m[c][c] += kPull;
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += share[c][i] * target[k][i];
      normal.b[k][c] = sum + kPull * was[k];
    }
  });
  for (int c = 0; c < kPaletteColours; ++c) {
    for (int d = 0; d < c; ++d) normal.m[c][d] = normal.m[d][c];
  }
  Palette out;
  for (int k = 0; k < 3; ++k) {
    const Levels levels = SolveWithin(normal, k);
    for (int c = 0; c < kPaletteColours; ++c) {
      uint8_t& level = k == 0 ? out[c].r : k == 1 ? out[c].g : out[c].b;
      level = static_cast<uint8_t>(std::clamp(std::lround(levels[c]), 0L, 255L));
    }
  }
  return out;
}

namespace {

// The palette's index closest to pixel p (squared RGB distance; the first
// of equals).
int NearestColour(const uint8_t* p, const Palette& palette) {
  int best = 0, best_error = 1 << 30;
  for (int c = 0; c < kPaletteColours; ++c) {
    const int dr = p[0] - palette[c].r, dg = p[1] - palette[c].g, db = p[2] - palette[c].b;
    const int e = dr * dr + dg * dg + db * db;
    if (e < best_error) best_error = e, best = c;
  }
  return best;
}

}  // namespace

Picture NearestColours(const RgbImage& image, const Palette& palette) {
  Picture picture(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      picture.Set(x, y, NearestColour(image.At(x, y), palette));
    }
  }
  return picture;
}

namespace {

// The sums of the pixels nearest to each colour, over some rows.
struct Sums {
  uint64_t rgb[kPaletteColours][3] = {};
  uint64_t count[kPaletteColours] = {};
};

void SumNearest(const RgbImage& image, const Palette& palette, int y0, int y1, Sums& sums) {
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      const int best = NearestColour(p, palette);
      for (int k = 0; k < 3; ++k) sums.rgb[best][k] += p[k];
      ++sums.count[best];
    }
  }
}

}  // namespace

// A round of NearestColours then AverageOver, without the picture between
// them, its rows shared among the threads (integer sums: the same means
// however the rows are shared).
Palette RefineForNearest(const RgbImage& image, const Palette& palette, int rounds, int threads) {
  const int bands = std::max(1, std::min(threads, image.height));
  Palette out = palette;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Sums> sums(bands);
    ParallelFor(bands, threads, [&](int b) {
      SumNearest(image, out, image.height * b / bands, image.height * (b + 1) / bands, sums[b]);
    });
    for (int b = 1; b < bands; ++b) {
      for (int c = 0; c < kPaletteColours; ++c) {
        for (int k = 0; k < 3; ++k) sums[0].rgb[c][k] += sums[b].rgb[c][k];
        sums[0].count[c] += sums[b].count[c];
      }
    }
    for (int c = 0; c < kPaletteColours; ++c) {
      const uint64_t n = sums[0].count[c];
      if (n == 0) continue;
      auto mean = [&](int k) { return static_cast<uint8_t>(std::lround(double(sums[0].rgb[c][k]) / n)); };
      out[c] = {mean(0), mean(1), mean(2)};
    }
  }
  return out;
}

}  // namespace kavrin
