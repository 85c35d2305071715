#include "logo/make/palette_choice.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "logo/make/make_error.h"

namespace kavrin {
namespace {

// libimagequant's speed, 1 (best) to 10 (fastest). Its default, 4: at 10
// the logos lose up to 0.35 dB even after the refinement below.
constexpr int kQuantizeSpeed = 4;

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

}  // namespace

Palette ChoosePalette(const RgbImage& image, PaletteChoice choice) {
  if (choice == PaletteChoice::kVga) return kVgaPalette;
  std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4, 255);
  for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
    for (int c = 0; c < 3; ++c) rgba[4 * i + c] = image.rgb[3 * i + c];
  }
  const OneOpenMpThread one_thread;
  std::unique_ptr<liq_attr, Free> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), kPaletteColours) != LIQ_OK ||
      liq_set_speed(attr.get(), kQuantizeSpeed) != LIQ_OK) {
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

Picture NearestColours(const RgbImage& image, const Palette& palette) {
  Picture picture(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      int best = 0, best_error = 1 << 30;
      for (int c = 0; c < kPaletteColours; ++c) {
        const int dr = p[0] - palette[c].r, dg = p[1] - palette[c].g, db = p[2] - palette[c].b;
        const int e = dr * dr + dg * dg + db * db;
        if (e < best_error) best_error = e, best = c;
      }
      picture.Set(x, y, best);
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
      int best = 0, best_error = 1 << 30;
      for (int c = 0; c < kPaletteColours; ++c) {
        const int dr = p[0] - palette[c].r, dg = p[1] - palette[c].g, db = p[2] - palette[c].b;
        const int e = dr * dr + dg * dg + db * db;
        if (e < best_error) best_error = e, best = c;
      }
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
    std::vector<std::thread> pool;
    auto band = [&](int b) {
      SumNearest(image, out, image.height * b / bands, image.height * (b + 1) / bands, sums[b]);
    };
    for (int b = 1; b < bands; ++b) pool.emplace_back(band, b);
    band(0);
    for (std::thread& t : pool) t.join();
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
