#include "logo/make/row_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "rle/rle_encoder.h"

// x86-64 processors with AVX2 search in eight lanes: the code for them is
// built beside the four-lane code and chosen as the search runs.
#if defined(__x86_64__) && defined(__GNUC__)
#define KAVRIN_EIGHT_LANES 1
#endif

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

// Lanes of floats side by side (GCC's and Clang's vector extensions: the
// same operations on each lane, so the same results as one at a time, and
// the same in four lanes as in eight).
template <int N>
struct LaneTypes {
  static constexpr int kLanes = N;
  typedef float Floats __attribute__((vector_size(4 * N)));
  typedef int Ints __attribute__((vector_size(4 * N)));
};

// Each set of lanes has two operations of its own. Bits: the lanes'
// comparisons (each all ones or none) as bits, lane 0 lowest. Clamp: as
// `v < 0 ? 0 : v > 255 ? 255 : v`, lane by lane; SSE's and AVX's min and
// max return their second operand on equals and NaN, which keeps it so.
struct Four : LaneTypes<4> {
  static unsigned Bits(Ints mask) {
#if defined(__SSE__)
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))));
#else
    unsigned bits = 0;
    for (int k = 0; k < kLanes; ++k) bits |= unsigned(mask[k] & 1) << k;
    return bits;
#endif
  }
  static Floats Clamp(Floats v) {
#if defined(__SSE__)
    return _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(), v));
#else
    v = v < 0.0f ? Floats{} : v;
    return v > 255.0f ? Floats{} + 255.0f : v;
#endif
  }
};

#ifdef KAVRIN_EIGHT_LANES
struct Eight : LaneTypes<8> {
  __attribute__((target("avx2"))) static unsigned Bits(Ints mask) {
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(__m256i(mask))));
  }
  __attribute__((target("avx2"))) static Floats Clamp(Floats v) {
    return _mm256_min_ps(_mm256_set1_ps(255.0f), _mm256_max_ps(_mm256_setzero_ps(), v));
  }
};
#endif

struct Vec3 {
  float v[3];
};

// The error each state carries on, a channel to an array so that the step
// over the encoded states loads it lanes at a time.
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

inline int Nearest(const float* t, const RowColours& colours, float* error) {
  int best = 0;
  float best_error = kInf;
  for (int c = 0; c < kPaletteColours; ++c) {
    const float e = SquaredDistance(t, colours.rgb[c]);
    if (e < best_error) best_error = e, best = c;
  }
  *error = best_error;
  return best;
}

// The colour of pixel x in encoded state s.
inline int ColourOf(int x, int s) { return x % 2 == 0 ? s >> 4 : s & 15; }

// One row's search in the lanes L gives (Four, Eight).
template <class L>
class RowSearch {
  static constexpr int kLanes = L::kLanes;
  using Floats = typename L::Floats;
  using Ints = typename L::Ints;

 public:
  RowSearch(const float* target, int width, const RowColours& colours, const RowCosts& costs,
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

  SearchedRow Take() { return {std::move(indices_), std::move(runs_)}; }

 private:
  static Floats Load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }
  static Floats Splat(float f) { return Floats{} + f; }
  static Ints Lanes() {
    Ints v;
    for (int k = 0; k < kLanes; ++k) v[k] = k;
    return v;
  }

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
        bits |= L::Bits(is_new) << q;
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
        const Floats a0 = L::Clamp(t0 + Load(&carry.c[0][s])) - ByColour<kOdd>(rgb_[0], hi, q);
        const Floats a1 = L::Clamp(t1 + Load(&carry.c[1][s])) - ByColour<kOdd>(rgb_[1], hi, q);
        const Floats a2 = L::Clamp(t2 + Load(&carry.c[2][s])) - ByColour<kOdd>(rgb_[2], hi, q);
        const Floats by_cont = Load(cost + s) + cont + (a0 * a0 + a1 * a1 + a2 * a2);
        const Floats by_new = ByColour<kOdd>(fresh.cost, hi, q);
        const Ints is_new = by_new < by_cont;
        Store(next + s, is_new ? by_new : by_cont);
        bits |= L::Bits(is_new) << q;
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
        Store(&target[i][j * kLanes], L::Clamp(Splat(t[i]) + Load(&target[i][j * kLanes])));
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
  const RowColours& colours_;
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
  std::vector<RowRun> runs_;
};

template <class L>
SearchedRow Search(const float* target, int width, const RowColours& colours,
                   const RowCosts& costs, float carry, const uint8_t* flat) {
  RowSearch<L> row(target, width, colours, costs, carry, flat);
  row.Run();
  return row.Take();
}

#ifdef KAVRIN_EIGHT_LANES
// Everything the search calls is built into it for AVX2 (flatten), so no
// eight-lane code is left outside it to run on processors without.
__attribute__((target("avx2"), flatten)) SearchedRow SearchInEight(
    const float* target, int width, const RowColours& colours, const RowCosts& costs,
    float carry, const uint8_t* flat) {
  return Search<Eight>(target, width, colours, costs, carry, flat);
}
#endif

}  // namespace

std::vector<uint8_t> RowCodes(std::span<const uint8_t> row, const std::vector<RowRun>& runs) {
  std::vector<uint8_t> out;
  for (const RowRun& run : runs) {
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

RowCosts CostsFor(double lambda) {
  const float l = static_cast<float>(lambda);
  // A run longer than the longest code splits; its next code is spread
  // over the pixels, which keeps the search free of run lengths.
  return {2 * l, 2 * l, 2 * l / kMaxEncodedRun, 0.5f * l, 2 * l / kMaxAbsoluteRun, l};
}

int LaneCount(RowLanes lanes) {
#ifdef KAVRIN_EIGHT_LANES
  if (lanes == RowLanes::kWidest && __builtin_cpu_supports("avx2")) return Eight::kLanes;
#endif
  (void)lanes;
  return Four::kLanes;
}

SearchedRow SearchRow(const float* target, int width, const RowColours& colours,
                      const RowCosts& costs, float carry, const uint8_t* flat, RowLanes lanes) {
#ifdef KAVRIN_EIGHT_LANES
  if (LaneCount(lanes) == Eight::kLanes) {
    return SearchInEight(target, width, colours, costs, carry, flat);
  }
#endif
  return Search<Four>(target, width, colours, costs, carry, flat);
}

}  // namespace kavrin
