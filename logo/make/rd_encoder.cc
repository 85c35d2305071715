#include "logo/make/rd_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "logo/make/parallel.h"
#include "rle/rle_encoder.h"

namespace kavrin {
namespace {

// Search states at a pixel: 256 encoded-run states (c, d): this pixel is c
// and the run goes on with d, c, d...; then absolute-run states by how many
// pixels the run holds so far (1, 2, 3, then >= 4 by that count mod 4),
// since absolute runs must be even, at least 4 long, and pad to a word.
// Encoded states are stored at c * 16 + d on even pixels and d * 16 + c on
// odd ones: (c, d) goes on from (d, c), so each state's predecessor sits
// at its own index and the step is a plain loop over the array.
constexpr int kPairs = 256;
enum { kA1 = kPairs, kA2, kA3, kA4, kA5, kA6, kA7, kStates };
constexpr int kAbsStates = kStates - kPairs;
constexpr float kInf = 1e30f;

// How much of the rows above and below a dithered row makes up for.
// Measured on the benchmark's wallpapers: 0.6 against 0.5 raised blurred
// PSNR on each of six by 0.1 to 0.4 dB; 0.7 lost on some.
constexpr float kCarryDown = 0.6f;

// Without dithering, the error a search weighs is the squared RGB error
// plus this much of the squared luma error: on the benchmark's wallpapers
// SSIM (on luma) gains up to .0055 (on five of six; the sixth is even),
// and PSNR moves by -0.04 to +0.04 dB.
constexpr float kLumaWeight = 1.0f;

struct Colours {
  float rgb[kPaletteColours][3];
};

Colours ToFloat(const Palette& palette) {
  Colours out;
  for (int i = 0; i < kPaletteColours; ++i) {
    out.rgb[i][0] = palette[i].r, out.rgb[i][1] = palette[i].g, out.rgb[i][2] = palette[i].b;
  }
  return out;
}

struct Vec3 {
  float v[3];
};

inline float Error(const float* t, const float* p) {
  const float a = t[0] - p[0], b = t[1] - p[1], c = t[2] - p[2];
  return a * a + b * b + c * c;
}

// The error each state carries on, a channel to an array so that the step
// over the encoded states runs as vector code.
struct Carries {
  std::array<float, kStates> c[3];
  Vec3 Get(int s) const { return {{c[0][s], c[1][s], c[2][s]}}; }
  void Set(int s, const float* v) { c[0][s] = v[0], c[1][s] = v[1], c[2][s] = v[2]; }
};

// Without branches, so that the loops over the states run as vector code.
inline float Clamp(float v) { return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v; }

inline Vec3 Carried(const float* target, const float* carry) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out.v[i] = std::clamp(target[i] + carry[i], 0.0f, 255.0f);
  return out;
}

inline int Nearest(const float* t, const Colours& colours, float* error) {
  int best = 0;
  float best_error = kInf;
  for (int c = 0; c < kPaletteColours; ++c) {
    const float e = Error(t, colours.rgb[c]);
    if (e < best_error) best_error = e, best = c;
  }
  *error = best_error;
  return best;
}

struct RowCosts {
  float start_encoded, start_absolute;  // the two-byte code of a new run
  float continue_encoded, absolute_pixel, continue_absolute, pad;
};

RowCosts CostsFor(double lambda) {
  const float l = static_cast<float>(lambda);
  // A run longer than the longest code splits; its next code is spread
  // over the pixels, which keeps the search free of run lengths.
  return {2 * l, 2 * l, 2 * l / kMaxEncodedRun, 0.5f * l, 2 * l / kMaxAbsoluteRun, l};
}

// The colour of pixel x in encoded state s.
inline int ColourOf(int x, int s) { return x % 2 == 0 ? s >> 4 : s & 15; }

// One row's search: the pixels' colours and where each run starts.
class RowSearch {
 public:
  // `carry`: with dithering, the share of a pixel's error that the next
  // pixel takes on; 0 for none.
  // `flat`, when not null: 1 for each pixel that neither takes nor passes
  // on error.
  RowSearch(const float* target, int width, const Colours& colours, const RowCosts& costs,
            float carry, const uint8_t* flat)
      : target_(target), width_(width), colours_(colours), costs_(costs), dither_(carry > 0),
        carry_(carry), flat_(flat),
        from_new_(size_t(width) * kPairs), a4_from_a3_(width), end_state_(width),
        abs_colour_(size_t(width) * kAbsStates) {
    for (int layout = 0; layout < 2; ++layout) {
      for (int s = 0; s < kPairs; ++s) {
        for (int i = 0; i < 3; ++i) state_rgb_[layout][i][s] = colours.rgb[ColourOf(layout, s)][i];
      }
    }
  }

  void Run() {
    // Two generations of states, used in turn.
    std::array<std::array<float, kStates>, 2> cost;
    cost[0].fill(kInf), cost[1].fill(kInf);
    std::array<Carries, 2> carry{};
    float end_cost = 0;
    Vec3 end_carry{};
    for (int x = 0; x < width_; ++x) {
      const int now = x % 2, before = 1 - now;
      Step(x, cost[before], carry[before], end_cost, end_carry, cost[now], carry[now]);
      PickEnd(x, cost[now], carry[now], end_cost, end_carry);
    }
    WalkBack();
  }

  // Colour indices of the row, and each run as (start, length, absolute).
  const std::vector<uint8_t>& indices() const { return indices_; }
  struct Span {
    int start, length;
    bool absolute;
  };
  const std::vector<Span>& runs() const { return runs_; }

 private:
  void Step(int x, const std::array<float, kStates>& cost, const Carries& carry,
            float end_cost, const Vec3& end_carry, std::array<float, kStates>& next,
            Carries& next_carry) {
    const float* t = target_ + 3 * size_t(x);
    const bool first = x == 0;
    const bool dither = dither_ && (flat_ == nullptr || !flat_[x]);
    if (dither_ && !dither) {
      for (auto& channel : next_carry.c) channel.fill(0.0f);
    }
    const float start = end_cost + costs_.start_encoded;
    // A new run's error depends only on its colour; without dithering, so
    // does every other state's.
    const Vec3 t_new = dither ? Carried(t, end_carry.v) : Vec3{{t[0], t[1], t[2]}};
    float fresh_error[kPaletteColours];
    for (int c = 0; c < kPaletteColours; ++c) fresh_error[c] = Error(t_new.v, colours_.rgb[c]);
    uint8_t* from_new = &from_new_[size_t(x) * kPairs];
    const float cont_cost = first ? kInf : costs_.continue_encoded;
    if (!dither) {
      for (int s = 0; s < kPairs; ++s) {
        const float cont = cost[s] + cont_cost;
        const bool fresh = start < cont;
        next[s] = (fresh ? start : cont) + fresh_error[ColourOf(x, s)];
        from_new[s] = fresh;
      }
    } else {
      const auto& [pr, pg, pb] = state_rgb_[x % 2];
      const float t0 = t[0], t1 = t[1], t2 = t[2];
      const float n0 = t_new.v[0], n1 = t_new.v[1], n2 = t_new.v[2];
      for (int s = 0; s < kPairs; ++s) {
        const float c0 = Clamp(t0 + carry.c[0][s]);
        const float c1 = Clamp(t1 + carry.c[1][s]);
        const float c2 = Clamp(t2 + carry.c[2][s]);
        const float a0 = c0 - pr[s], a1 = c1 - pg[s], a2 = c2 - pb[s];
        const float b0 = n0 - pr[s], b1 = n1 - pg[s], b2 = n2 - pb[s];
        const float by_cont = cost[s] + cont_cost + (a0 * a0 + a1 * a1 + a2 * a2);
        const float by_new = start + (b0 * b0 + b1 * b1 + b2 * b2);
        const bool fresh = by_new < by_cont;
        next[s] = fresh ? by_new : by_cont;
        from_new[s] = fresh;
        const float e0 = fresh ? b0 : a0, e1 = fresh ? b1 : a1, e2 = fresh ? b2 : a2;
        next_carry.c[0][s] = e0 * carry_;
        next_carry.c[1][s] = e1 * carry_;
        next_carry.c[2][s] = e2 * carry_;
      }
    }
    // Absolute runs: each state from its one predecessor (kA4 from two).
    // Each pixel takes its nearest colour, the same for all of them unless
    // the error carried differs.
    const float step = costs_.absolute_pixel + costs_.continue_absolute;
    float plain_error = 0;
    const int plain_colour = dither ? 0 : Nearest(t, colours_, &plain_error);
    auto absolute = [&](int state, float before, const Vec3& from_carry) {
      uint8_t& colour = abs_colour_[size_t(x) * kAbsStates + (state - kPairs)];
      if (!dither) {
        colour = plain_colour;
        next[state] = before + step + plain_error;
        return;
      }
      const Vec3 tt = Carried(t, from_carry.v);
      float e;
      colour = Nearest(tt.v, colours_, &e);
      next[state] = before + step + e;
      float out[3];
      for (int i = 0; i < 3; ++i) out[i] = (tt.v[i] - colours_.rgb[colour][i]) * carry_;
      next_carry.Set(state, out);
    };
    const bool a4_from_a3 = first || cost[kA3] <= cost[kA7];
    a4_from_a3_[x] = a4_from_a3;
    absolute(kA1, end_cost + costs_.start_absolute, end_carry);
    absolute(kA2, cost[kA1], carry.Get(kA1));
    absolute(kA3, cost[kA2], carry.Get(kA2));
    absolute(kA4, cost[a4_from_a3 ? kA3 : kA7], carry.Get(a4_from_a3 ? kA3 : kA7));
    absolute(kA5, cost[kA4], carry.Get(kA4));
    absolute(kA6, cost[kA5], carry.Get(kA5));
    absolute(kA7, cost[kA6], carry.Get(kA6));
  }

  // The cheapest state a run may end in after pixel x.
  void PickEnd(int x, const std::array<float, kStates>& cost,
               const Carries& carry, float& end_cost, Vec3& end_carry) {
    int best = kA4;
    float best_cost = cost[kA4];
    for (int s = 0; s < kPairs; ++s) {
      if (cost[s] < best_cost) best_cost = cost[s], best = s;
    }
    if (cost[kA6] + costs_.pad < best_cost) best_cost = cost[kA6] + costs_.pad, best = kA6;
    end_state_[x] = static_cast<uint16_t>(best);
    end_cost = best_cost;
    end_carry = carry.Get(best);
  }

  void WalkBack() {
    indices_.assign(width_, 0);
    runs_.clear();
    int s = end_state_[width_ - 1];
    int run_end = width_;
    for (int x = width_ - 1; x >= 0; --x) {
      bool starts;
      if (s < kPairs) {
        indices_[x] = ColourOf(x, s);
        starts = from_new_[size_t(x) * kPairs + s];
      } else {
        indices_[x] = abs_colour_[size_t(x) * kAbsStates + (s - kPairs)];
        starts = s == kA1;
        if (!starts) s = s == kA4 ? (a4_from_a3_[x] ? kA3 : kA7) : s == kA5 ? kA4 : s - 1;
      }
      if (starts) {
        runs_.push_back({x, run_end - x, s >= kPairs});
        run_end = x;
        if (x > 0) s = end_state_[x - 1];
      }
    }
    std::reverse(runs_.begin(), runs_.end());
  }

  const float* target_;
  int width_;
  const Colours& colours_;
  RowCosts costs_;
  bool dither_;
  float carry_;
  const uint8_t* flat_;
  std::vector<uint8_t> from_new_;    // per pixel and encoded state: a run starts here
  std::vector<uint8_t> a4_from_a3_;  // per pixel: kA4 came from kA3, not kA7
  std::vector<uint16_t> end_state_;  // per pixel: the state the best run ending there is in
  std::vector<uint8_t> abs_colour_;  // per pixel and absolute state: its colour
  // Per layout (pixel x even or odd), each encoded state's colour, a
  // channel to an array.
  std::array<std::array<std::array<float, kPairs>, 3>, 2> state_rgb_;
  std::vector<uint8_t> indices_;
  std::vector<Span> runs_;
};

// The codes for the runs, splitting those longer than one code holds.
std::vector<uint8_t> RowBytes(const std::vector<uint8_t>& indices,
                              const std::vector<RowSearch::Span>& runs) {
  std::vector<uint8_t> out;
  const std::span<const uint8_t> row(indices);
  for (const RowSearch::Span& run : runs) {
    int x = run.start, left = run.length;
    while (left > 0) {
      int n;
      if (run.absolute) {
        n = left <= kMaxAbsoluteRun ? left
            : left - kMaxAbsoluteRun >= kMinAbsoluteRun ? kMaxAbsoluteRun
            : kMaxAbsoluteRun - 2;
        AppendAbsoluteRun(out, row.subspan(x, n));
      } else {
        n = std::min(left, kMaxEncodedRun);
        AppendEncodedRun(out, n, row[x], n > 1 ? row[x + 1] : row[x]);
      }
      x += n, left -= n;
    }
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
      RowSearch row(target, w, colours_, costs, options_.dither ? options_.carry : 0.0f,
                    FlatRow(y));
      row.Run();
      rows[y] = RowBytes(row.indices(), row.runs());
      std::copy(row.indices().begin(), row.indices().end(), out.picture.Row(y).begin());
      if (options_.dither) KeepResidual(y, row.indices(), residual);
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
      if (lower > 0) gains.push_back({extra > 0 ? lower / double(extra) : kInf, y});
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
    for (int x = 0; x < image_.width; ++x) sum += Error(t + 3 * x, colours_.rgb[row[x]]);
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
  Colours colours_;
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
// fits the budget: the first try, without searching again.
RdLogo SearchForLambda(PictureSearch& search, const RdOptions& options, Pass known) {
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
  // a single colour, the smallest file there is).
  double low = kLow, high = kHigh;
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
  return search.Logo(std::move(best), passes);
}

}  // namespace

RdLogo EncodeWithinBudget(const RgbImage& image, const Palette& palette,
                          const RdOptions& options) {
  PictureSearch search(image, palette, options);
  return SearchForLambda(search, options, Pass());
}

RdLogo EncodeBelow(const RgbImage& image, const Palette& palette, const RdOptions& options,
                   RdLogo fitting) {
  PictureSearch search(image, palette, options);
  return SearchForLambda(search, options, search.Known(std::move(fitting)));
}

}  // namespace kavrin
