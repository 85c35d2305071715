#include "logo/make/rd_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <immintrin.h>
#endif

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

// Lanes of floats side by side (GCC's and Clang's vector extensions: the
// same operations on each lane, so the same results as one at a time).
constexpr int kLanes = 4;
typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef int Ints __attribute__((vector_size(4 * kLanes)));

inline Floats Load(const float* p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }
inline Floats Splat(float f) { return Floats{} + f; }
inline Ints Lanes() {
  Ints v;
  for (int k = 0; k < kLanes; ++k) v[k] = k;
  return v;
}
// The lanes' comparisons (each all ones or none) as bits, lane 0 lowest.
inline unsigned Bits(Ints mask) {
#if defined(__SSE__)
  return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))));
#else
  unsigned bits = 0;
  for (int k = 0; k < kLanes; ++k) bits |= unsigned(mask[k] & 1) << k;
  return bits;
#endif
}
// As `v < 0 ? 0 : v > 255 ? 255 : v`, lane by lane; SSE's min and max
// return their second operand on equals and NaN, which keeps it so.
inline Floats Clamp(Floats v) {
#if defined(__SSE__)
  return _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(), v));
#else
  v = v < 0.0f ? Splat(0.0f) : v;
  return v > 255.0f ? Splat(255.0f) : v;
#endif
}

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
        from_new_(size_t(width) * kPaletteColours), a4_from_a3_(width), end_state_(width),
        abs_colour_(size_t(width) * kAbsStates) {
    for (int c = 0; c < kPaletteColours; ++c) {
      for (int i = 0; i < 3; ++i) rgb_[i][c] = colours.rgb[c][i];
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
  // What a run that starts at this pixel costs and passes on, by colour.
  struct Fresh {
    float error[kPaletteColours];
    float cost[kPaletteColours];
    float carry[3][kPaletteColours];
  };

  void Step(int x, const std::array<float, kStates>& cost, const Carries& carry,
            float end_cost, const Vec3& end_carry, std::array<float, kStates>& next,
            Carries& next_carry) {
    const float* t = target_ + 3 * size_t(x);
    const bool dither = dither_ && (flat_ == nullptr || !flat_[x]);
    if (dither_ && !dither) {
      for (auto& channel : next_carry.c) channel.fill(0.0f);
    }
    // A new run's cost and the error it passes on depend only on its
    // colour; without dithering, so does every other state's error.
    const float start = end_cost + costs_.start_encoded;
    const Vec3 t_new = dither ? Carried(t, end_carry.v) : Vec3{{t[0], t[1], t[2]}};
    Fresh fresh;
    for (int c = 0; c < kPaletteColours; ++c) {
      const float b0 = t_new.v[0] - rgb_[0][c], b1 = t_new.v[1] - rgb_[1][c],
                  b2 = t_new.v[2] - rgb_[2][c];
      fresh.error[c] = b0 * b0 + b1 * b1 + b2 * b2;
      fresh.cost[c] = start + fresh.error[c];
      fresh.carry[0][c] = b0 * carry_, fresh.carry[1][c] = b1 * carry_, fresh.carry[2][c] = b2 * carry_;
    }
    uint16_t* from_new = &from_new_[size_t(x) * kPaletteColours];
    const float cont_cost = x == 0 ? kInf : costs_.continue_encoded;
    const bool odd = x % 2 != 0;
    if (!dither) {
      if (odd) {
        Unchanged<true>(cost.data(), cont_cost, start, fresh, next.data(), from_new);
      } else {
        Unchanged<false>(cost.data(), cont_cost, start, fresh, next.data(), from_new);
      }
    } else if (odd) {
      Carrying<true>(t, cost.data(), carry, cont_cost, fresh, next.data(), next_carry, from_new);
    } else {
      Carrying<false>(t, cost.data(), carry, cont_cost, fresh, next.data(), next_carry, from_new);
    }
    Absolute(x, t, dither, cost, carry, end_cost, end_carry, next, next_carry);
  }

  // The encoded states go in blocks of 16 that share the first index: on
  // even pixels that is the pixel's colour, on odd ones the colours run
  // along the block. `q` is a lane set's place in its block.
  template <bool kOdd>
  static Floats ByColour(const float* table, int hi, int q) {
    return kOdd ? Load(table + q) : Splat(table[hi]);
  }

  template <bool kOdd>
  static void Unchanged(const float* cost, float cont_cost, float start, const Fresh& fresh,
                        float* next, uint16_t* from_new) {
    const Floats cont = Splat(cont_cost), begin = Splat(start);
    for (int hi = 0; hi < kPaletteColours; ++hi) {
      unsigned bits = 0;
      for (int q = 0; q < kPaletteColours; q += kLanes) {
        const int s = hi * kPaletteColours + q;
        const Floats by_cont = Load(cost + s) + cont;
        const Ints is_new = begin < by_cont;
        Store(next + s, (is_new ? begin : by_cont) + ByColour<kOdd>(fresh.error, hi, q));
        bits |= Bits(is_new) << q;
      }
      from_new[hi] = uint16_t(bits);
    }
  }

  template <bool kOdd>
  void Carrying(const float* t, const float* cost, const Carries& carry, float cont_cost,
                const Fresh& fresh, float* next, Carries& next_carry, uint16_t* from_new) const {
    const Floats t0 = Splat(t[0]), t1 = Splat(t[1]), t2 = Splat(t[2]);
    const Floats share = Splat(carry_), cont = Splat(cont_cost);
    for (int hi = 0; hi < kPaletteColours; ++hi) {
      unsigned bits = 0;
      for (int q = 0; q < kPaletteColours; q += kLanes) {
        const int s = hi * kPaletteColours + q;
        const Floats a0 = Clamp(t0 + Load(&carry.c[0][s])) - ByColour<kOdd>(rgb_[0], hi, q);
        const Floats a1 = Clamp(t1 + Load(&carry.c[1][s])) - ByColour<kOdd>(rgb_[1], hi, q);
        const Floats a2 = Clamp(t2 + Load(&carry.c[2][s])) - ByColour<kOdd>(rgb_[2], hi, q);
        const Floats by_cont = Load(cost + s) + cont + (a0 * a0 + a1 * a1 + a2 * a2);
        const Floats by_new = ByColour<kOdd>(fresh.cost, hi, q);
        const Ints is_new = by_new < by_cont;
        Store(next + s, is_new ? by_new : by_cont);
        bits |= Bits(is_new) << q;
        Store(&next_carry.c[0][s], is_new ? ByColour<kOdd>(fresh.carry[0], hi, q) : a0 * share);
        Store(&next_carry.c[1][s], is_new ? ByColour<kOdd>(fresh.carry[1], hi, q) : a1 * share);
        Store(&next_carry.c[2][s], is_new ? ByColour<kOdd>(fresh.carry[2], hi, q) : a2 * share);
      }
      from_new[hi] = uint16_t(bits);
    }
  }

  // Absolute runs: each state from its one predecessor (kA4 from two).
  // Each pixel takes its nearest colour, the same for all of them unless
  // the error carried differs; the seven states are weighed side by side.
  void Absolute(int x, const float* t, bool dither, const std::array<float, kStates>& cost,
                const Carries& carry, float end_cost, const Vec3& end_carry,
                std::array<float, kStates>& next, Carries& next_carry) {
    const float step = costs_.absolute_pixel + costs_.continue_absolute;
    const bool a4_from_a3 = x == 0 || cost[kA3] <= cost[kA7];
    a4_from_a3_[x] = a4_from_a3;
    // Lane k of the sets is state kA1 + k; the last lanes are spare.
    constexpr int kSets = (kAbsStates + kLanes - 1) / kLanes;
    float before[kSets * kLanes] = {};
    before[0] = end_cost + costs_.start_absolute;
    for (int k = 1; k < kAbsStates; ++k) before[k] = cost[Predecessor(kA1 + k, a4_from_a3)];
    uint8_t* colour = &abs_colour_[size_t(x) * kAbsStates];
    if (!dither) {
      float error;
      const int nearest = Nearest(t, colours_, &error);
      for (int k = 0; k < kAbsStates; ++k) {
        colour[k] = nearest;
        next[kA1 + k] = before[k] + step + error;
      }
      return;
    }
    float target[3][kSets * kLanes] = {};
    for (int i = 0; i < 3; ++i) {
      target[i][0] = end_carry.v[i];
      for (int k = 1; k < kAbsStates; ++k) target[i][k] = carry.c[i][Predecessor(kA1 + k, a4_from_a3)];
      for (int j = 0; j < kSets; ++j) {
        Store(&target[i][j * kLanes], Clamp(Splat(t[i]) + Load(&target[i][j * kLanes])));
      }
    }
    Floats best[kSets];
    Ints index[kSets];
    for (int j = 0; j < kSets; ++j) best[j] = Splat(kInf), index[j] = Ints{};
    for (int c = 0; c < kPaletteColours; ++c) {
      const Floats r = Splat(rgb_[0][c]), g = Splat(rgb_[1][c]), b = Splat(rgb_[2][c]);
      for (int j = 0; j < kSets; ++j) {
        const Floats d0 = Load(&target[0][j * kLanes]) - r, d1 = Load(&target[1][j * kLanes]) - g,
                     d2 = Load(&target[2][j * kLanes]) - b;
        const Floats e = d0 * d0 + d1 * d1 + d2 * d2;
        const Ints nearer = e < best[j];
        best[j] = nearer ? e : best[j];
        index[j] = nearer ? Ints{} + c : index[j];
      }
    }
    for (int k = 0; k < kAbsStates; ++k) {
      const int state = kA1 + k, j = k / kLanes, lane = k % kLanes, c = index[j][lane];
      colour[k] = c;
      next[state] = before[k] + step + best[j][lane];
      float out[3];
      for (int i = 0; i < 3; ++i) out[i] = (target[i][k] - rgb_[i][c]) * carry_;
      next_carry.Set(state, out);
    }
  }

  // The state an absolute state other than kA1 goes on from.
  static int Predecessor(int state, bool a4_from_a3) {
    return state == kA4 ? (a4_from_a3 ? kA3 : kA7) : state - 1;
  }

  // The cheapest state a run may end in after pixel x: of the encoded
  // ones the first of the cheapest, found in lane sets side by side, each
  // set waiting on its own comparisons only.
  void PickEnd(int x, const std::array<float, kStates>& cost,
               const Carries& carry, float& end_cost, Vec3& end_carry) {
    constexpr int kSets = 4;
    Floats least[kSets];
    Ints at[kSets], index[kSets];
    for (int j = 0; j < kSets; ++j) {
      least[j] = Splat(kInf), at[j] = index[j] = Lanes() + j * kLanes;
    }
    for (int s = 0; s < kPairs; s += kSets * kLanes) {
      for (int j = 0; j < kSets; ++j) {
        const Floats v = Load(&cost[s + j * kLanes]);
        const Ints lower = v < least[j];
        least[j] = lower ? v : least[j];
        at[j] = lower ? index[j] : at[j];
        index[j] += kSets * kLanes;
      }
    }
    int best = kA4;
    float best_cost = cost[kA4];
    int first = kPairs;
    float lowest = kInf;
    for (int j = 0; j < kSets; ++j) {
      for (int k = 0; k < kLanes; ++k) {
        if (least[j][k] < lowest || (least[j][k] == lowest && at[j][k] < first)) {
          lowest = least[j][k], first = at[j][k];
        }
      }
    }
    if (lowest < best_cost) best_cost = lowest, best = first;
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
        starts = (from_new_[size_t(x) * kPaletteColours + (s >> 4)] >> (s & 15)) & 1;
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
  // Per pixel, a bit for each encoded state (by blocks of 16): a run
  // starts here.
  std::vector<uint16_t> from_new_;
  std::vector<uint8_t> a4_from_a3_;  // per pixel: kA4 came from kA3, not kA7
  std::vector<uint16_t> end_state_;  // per pixel: the state the best run ending there is in
  std::vector<uint8_t> abs_colour_;  // per pixel and absolute state: its colour
  float rgb_[3][kPaletteColours];    // the colours, a channel to an array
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
