#include "logo/make/rd_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "logo/make/parallel.h"
#include "logo/make/row_search.h"
#include "rle/rle_encoder.h"

namespace kavrin {
namespace {

// How much of the rows above and below a dithered row makes up for.
// Measured on the benchmark's wallpapers: 0.6 against 0.5 raised blurred
// PSNR on each of six by 0.1 to 0.4 dB; 0.7 lost on some.
constexpr float kCarryDown = 0.6f;

// Without dithering, the error a search weighs is the squared RGB error
// plus this much of the squared luma error: on the benchmark's wallpapers
// SSIM (on luma) gains up to .0055 (on five of six; the sixth is even),
// and PSNR moves by -0.04 to +0.04 dB.
constexpr float kLumaWeight = 1.0f;

RowColours ToFloat(const Palette& palette) {
  RowColours out;
  for (int i = 0; i < kPaletteColours; ++i) {
    out.rgb[i][0] = palette[i].r, out.rgb[i][1] = palette[i].g, out.rgb[i][2] = palette[i].b;
  }
  return out;
}

// Rows first, first + stride, ... below height, shared among the threads.
// A row's search depends only on its own inputs: the results are the same
// whichever thread runs it.
template <typename Fn>
void ParallelRows(int first, int height, int stride, int threads, const Fn& fn) {
  const int rows = (height - first + stride - 1) / stride;
  ParallelFor(rows, threads, [&](int i) { fn(first + i * stride); });
}

// One search of the whole picture: each row's runs, the colours they draw,
// and the size of the file they make.
struct Pass {
  double lambda = 0;
  std::vector<std::vector<uint8_t>> rows;
  Picture picture{0, 0};
  size_t bytes = 0;
  // A search made before keeps its own file, which stands until a row is
  // replaced; `bytes` is its size.
  std::vector<uint8_t> file;
};

size_t FileBytes(const std::vector<std::vector<uint8_t>>& rows) {
  size_t bytes = kRleHeaderBytes + 2;  // the end of the bitmap
  for (const std::vector<uint8_t>& row : rows) bytes += row.size() + 2;  // its end of line
  return bytes;
}

class PictureSearch {
 public:
  PictureSearch(const RgbImage& image, const Palette& palette, const RdOptions& options)
      : image_(image), colours_(ToFloat(palette)), palette_(palette), options_(options),
        target_(image.rgb.begin(), image.rgb.end()) {
    if (!options.dither) WeighLuma();
  }

  Pass At(double lambda) {
    const int h = image_.height, w = image_.width;
    Pass out;
    out.picture = Picture(w, h);
    out.lambda = lambda;
    std::vector<std::vector<uint8_t>>& rows = out.rows;
    rows.resize(h);
    std::vector<float> residual(options_.dither ? size_t(w) * h * 3 : 0);
    const RowCosts costs = CostsFor(lambda);
    auto search = [&](int y, const float* target) {
      const SearchedRow row = SearchRow(target, w, colours_, costs,
                                        options_.dither ? options_.carry : 0.0f, FlatRow(y));
      rows[y] = RowCodes(row.indices, row.runs);
      std::copy(row.indices.begin(), row.indices.end(), out.picture.Row(y).begin());
      if (options_.dither) KeepResidual(y, row.indices, residual);
    };
    const int threads = std::max(1, options_.threads);
    if (!options_.dither) {
      ParallelRows(0, h, 1, threads, [&](int y) { search(y, RowTarget(y)); });
    } else {
      // Even rows first; odd rows then aim to cancel what their neighbours
      // left over, the share of each neighbour's error being kCarryDown.
      auto compensated = [&](int y) {
        std::vector<float> t(RowTarget(y), RowTarget(y) + size_t(w) * 3);
        const uint8_t* flat = FlatRow(y);
        for (int dy : {-1, 1}) {
          if (y + dy < 0 || y + dy >= h) continue;
          const float* r = &residual[size_t(y + dy) * w * 3];
          for (size_t i = 0; i < t.size(); ++i) {
            if (flat == nullptr || !flat[i / 3]) t[i] += kCarryDown * r[i];
          }
        }
        search(y, t.data());
      };
      ParallelRows(0, h, 2, threads, [&](int y) { search(y, RowTarget(y)); });
      ParallelRows(1, h, 2, threads, compensated);
      // One more sweep lets the even rows answer the odd ones: 0.2 to 0.6
      // dB of blurred PSNR; a second sweep adds less than 0.1.
      if (!options_.one_sweep) {
        ParallelRows(0, h, 2, threads, compensated);
        ParallelRows(1, h, 2, threads, compensated);
      }
    }
    out.bytes = FileBytes(rows);
    return out;
  }

  RdLogo Logo(Pass&& pass, int passes) const {
    RdLogo out;
    out.bytes = !pass.file.empty() ? std::move(pass.file)
                                   : AssembleRle(image_.width, pass.rows, palette_);
    out.picture = std::move(pass.picture);
    out.lambda = pass.lambda;
    out.passes = passes;
    return out;
  }

  // A search made before, as a pass. For filling the budget its rows are
  // taken as the fewest bytes that draw its pixels, which are never more
  // than the search's own, so `bytes` (its file's) stays an upper bound.
  Pass Known(RdLogo&& logo) const {
    Pass out;
    out.lambda = logo.lambda;
    out.picture = std::move(logo.picture);
    out.rows.resize(image_.height);
    for (int y = 0; y < image_.height; ++y) out.rows[y] = EncodeRowLossless(out.picture.Row(y));
    out.bytes = logo.bytes.size();
    out.file = std::move(logo.bytes);
    return out;
  }

  // Without dithering rows are independent, so rows of a try over the
  // budget can take the place of the fitting try's, those that lower the
  // error most for their extra bytes first, while the whole still fits:
  // the bytes that no single lambda reaches are not left unspent.
  void FillBudget(Pass& fit, const Pass& over) const {
    struct Gain {
      double per_byte;
      int y;
    };
    std::vector<Gain> gains;
    for (int y = 0; y < image_.height; ++y) {
      const double lower = RowError(fit, y) - RowError(over, y);
      const long extra = long(over.rows[y].size()) - long(fit.rows[y].size());
      if (lower > 0) gains.push_back({extra > 0 ? lower / double(extra) : std::numeric_limits<double>::infinity(), y});
    }
    std::sort(gains.begin(), gains.end(),
              [](const Gain& a, const Gain& b) { return a.per_byte > b.per_byte; });
    for (const Gain& gain : gains) {
      const size_t bytes = fit.bytes + over.rows[gain.y].size() - fit.rows[gain.y].size();
      if (bytes > options_.budget) continue;
      fit.bytes = bytes;
      fit.file.clear();
      fit.rows[gain.y] = over.rows[gain.y];
      std::copy(over.picture.Row(gain.y).begin(), over.picture.Row(gain.y).end(),
                fit.picture.Row(gain.y).begin());
    }
  }

 private:
  const float* RowTarget(int y) const { return &target_[size_t(y) * image_.width * 3]; }
  const uint8_t* FlatRow(int y) const {
    return options_.flat.empty() ? nullptr : &options_.flat[size_t(y) * image_.width];
  }

  // Squared RGB distance plus kLumaWeight times the squared luma distance
  // is plain squared distance after stretching every colour along the luma
  // axis, so the targets and colours are stretched once and the search
  // stays as it is.
  void WeighLuma() {
    const float w[3] = {0.299f, 0.587f, 0.114f};
    const float norm = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    const float stretch = (std::sqrt(1 + kLumaWeight * norm) - 1) / norm;
    auto warp = [&](float* p) {
      const float along = (w[0] * p[0] + w[1] * p[1] + w[2] * p[2]) * stretch;
      for (int i = 0; i < 3; ++i) p[i] += along * w[i];
    };
    for (size_t i = 0; i < target_.size(); i += 3) warp(&target_[i]);
    for (auto& colour : colours_.rgb) warp(colour);
  }

  double RowError(const Pass& pass, int y) const {
    const float* t = RowTarget(y);
    const std::span<const uint8_t> row = pass.picture.Row(y);
    double sum = 0;
    for (int x = 0; x < image_.width; ++x) sum += SquaredDistance(t + 3 * x, colours_.rgb[row[x]]);
    return sum;
  }

  // What the row missed of the picture, pixel by pixel.
  void KeepResidual(int y, const std::vector<uint8_t>& indices, std::vector<float>& residual) {
    const float* t = RowTarget(y);
    const uint8_t* flat = FlatRow(y);
    float* r = &residual[size_t(y) * image_.width * 3];
    for (int x = 0; x < image_.width; ++x) {
      const bool kept = flat == nullptr || !flat[x];
      for (int i = 0; i < 3; ++i) r[3 * x + i] = kept ? t[3 * x + i] - colours_.rgb[indices[x]][i] : 0;
    }
  }

  const RgbImage& image_;
  RowColours colours_;
  Palette palette_;
  RdOptions options_;
  std::vector<float> target_;
};

}  // namespace

size_t SmallestRleBytes(int width, int height) {
  const size_t runs = (size_t(width) + kMaxEncodedRun - 1) / kMaxEncodedRun;
  return kRleHeaderBytes + size_t(height) * (2 * runs + 2) + 2;
}

RdLogo EncodeAtLambda(const RgbImage& image, const Palette& palette, double lambda,
                      const RdOptions& options) {
  PictureSearch search(image, palette, options);
  return search.Logo(search.At(lambda), 1);
}

// Bytes fall as lambda grows, roughly as a power of it, so lambda is found
// by the secant method on log bytes over log lambda through the two latest
// tries (from the first, an assumed slope), kept inside the bracket found
// so far (bisection when it strays); the smallest lambda that fits gives
// the least error. Starts from the caller's guess. Stops once within 0.3%
// of the budget. Against jumping to the ends of the range after the first
// try, this takes 5 or 6 searches instead of 5 to 8.
namespace {

// `known`, when not empty, is a search already made at known.lambda that
// fits the budget: the first try, without searching again; `over`, a
// lambda known to go over the budget, or 0.
RdLogo SearchForLambda(PictureSearch& search, const RdOptions& options, Pass known,
                       double over_at) {
  constexpr double kLow = 1e-2, kHigh = 1e9;
  constexpr int kMaxPasses = 12;

  // Until two tries give a slope, log bytes are taken to fall by half as
  // much as log lambda grows (the benchmark's pictures: 0.2 to 0.8).
  constexpr double kFirstSlope = -0.5;
  // Filling the budget needs a try just over it as well.
  const bool fill = options.fill_budget && !options.dither;
  const double budget = double(options.budget),
               goal = std::log(budget * (fill ? 1.003 : 0.9985));
  // The bracket: low is over the budget, high fits (at kHigh every row is
  // a single colour, the smallest file there is). Filling the budget needs
  // a try over it of its own.
  double low = fill ? kLow : std::max(kLow, over_at), high = kHigh;
  Pass best, over;
  double guess = std::clamp(options.first_lambda, kLow, kHigh / 2);
  int passes = 0, tries = 0, just_over = 0;
  bool tried_least = false;
  double last[2][2] = {};  // the two latest tries: log lambda, log bytes
  while (passes < kMaxPasses) {
    Pass tried;
    if (!known.rows.empty()) {
      tried = std::move(known);
      known = Pass();
      guess = tried.lambda;
    } else {
      tried = search.At(guess);
      ++passes;
    }
    ++tries;
    const double bytes = double(tried.bytes);
    const bool fit = bytes <= budget;
    last[0][0] = last[1][0], last[0][1] = last[1][1];
    last[1][0] = std::log(guess), last[1][1] = std::log(bytes);
    if (fit) {
      high = guess;
      best = std::move(tried);
      if ((bytes >= budget * options.near &&
           (!fill || !over.rows.empty())) ||
          guess == kLow) {
        break;
      }
    } else {
      low = guess;
      over = std::move(tried);
      if (fill && !best.rows.empty() && bytes <= budget * 1.006) break;
      // Two tries just over the budget: the bytes stand on a step just past
      // it, which lambdas in between do not leave (pixels-l: six tries
      // within 0.1% over it, then 3% under), so the best fit is kept.
      if (bytes <= budget * 1.001 && ++just_over == 2 && !best.rows.empty()) break;
    }
    // Bytes can drop by steps that no lambda in between reaches.
    if (high / low < 1.02) break;
    double slope = kFirstSlope;
    if (tries >= 2 && last[1][0] != last[0][0]) {
      slope = (last[1][1] - last[0][1]) / (last[1][0] - last[0][0]);
      // A picture that fits almost without loss: bytes hardly move with
      // lambda, and the least lambda is worth one try.
      if (fit && slope > -0.01 && !tried_least) {
        guess = kLow, tried_least = true;
        continue;
      }
    }
    // The secant through the two latest tries (or the first slope), when
    // it falls inside the bracket; else bisection.
    guess = std::sqrt(low * high);
    const double secant = std::exp(last[1][0] + (goal - last[1][1]) / slope);
    if (slope < 0 && secant > low && secant < high) guess = secant;
  }
  if (best.rows.empty()) best = search.At(kHigh), ++passes;
  if (fill && !over.rows.empty() && !best.rows.empty()) search.FillBudget(best, over);
  RdLogo out = search.Logo(std::move(best), passes);
  out.over = low;
  return out;
}

}  // namespace

RdLogo EncodeWithinBudget(const RgbImage& image, const Palette& palette,
                          const RdOptions& options) {
  PictureSearch search(image, palette, options);
  return SearchForLambda(search, options, Pass(), 0);
}

RdLogo EncodeBelow(const RgbImage& image, const Palette& palette, const RdOptions& options,
                   RdLogo fitting) {
  PictureSearch search(image, palette, options);
  const double over = fitting.over;
  return SearchForLambda(search, options, search.Known(std::move(fitting)), over);
}

}  // namespace kavrin
