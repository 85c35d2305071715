#include "logo/make/blurred_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "logo/make/blurred_error.h"
#include "logo/make/parallel.h"
#include "logo/make/row_search.h"
#include "rle/rle_encoder.h"

namespace kavrin {
namespace {

std::vector<uint8_t> Assembled(const Picture& picture, const Palette& palette) {
  std::vector<std::vector<uint8_t>> rows(picture.height());
  for (int y = 0; y < picture.height(); ++y) rows[y] = EncodeRowLossless(picture.Row(y));
  return AssembleRle(picture.width(), rows, palette);
}

// The runs of a row's codes from `at` on, to its end-of-line (which `at`
// ends past) or the end of the codes.
std::vector<RowRun> RowRuns(std::span<const uint8_t> codes, size_t& at) {
  std::vector<RowRun> runs;
  for (int x = 0; at + 1 < codes.size(); at += 2) {
    const int count = codes[at], code = codes[at + 1];
    if (count > 0) {
      runs.push_back({x, count, false});
      x += count;
    } else if (code == 0) {
      at += 2;
      break;
    } else {
      const size_t data = (size_t(code) + 1) / 2;
      runs.push_back({x, code, true});
      x += code, at += data + data % 2;
    }
  }
  return runs;
}

// The runs of each row (top row first) of a file AssembleRle wrote: its
// rows bottom-up, each closed by end-of-line.
std::vector<std::vector<RowRun>> FileRuns(std::span<const uint8_t> file, int height) {
  std::vector<std::vector<RowRun>> rows(height);
  size_t at = kRleHeaderBytes;
  for (int y = height - 1; y >= 0; --y) rows[y] = RowRuns(file, at);
  return rows;
}

// How much the pixels of one colour of an encoded run, m of them two
// apart, share of one another's change (a0 for one pixel).
std::vector<double> SlotShares(const Correlation& a) {
  std::vector<double> out(kMaxEncodedRun / 2 + 2);
  for (size_t m = 1; m < out.size(); ++m) {
    double sum = double(m) * a[kBlurReach];
    for (int k = 1; 2 * k <= kBlurReach; ++k) sum += 2.0 * std::max<long>(0, long(m) - k) * a[kBlurReach + 2 * k];
    out[m] = sum * a[kBlurReach];
  }
  return out;
}

// A pixel of an encoded run that another colour suits, at the bytes its
// run's split takes (2 at an end, 4 inside): its pixels are otherwise
// only free to change together.
struct Split {
  int x, colour, bytes;
  double change;
};

// The moves within one row that keep its runs valid and its bytes as they
// are (or fewer): any colour for a pixel of an absolute run; another
// colour for all the pixels of one of an encoded run's two colours; a
// pixel at the boundary of two encoded runs going over to the other run,
// in the colour that run draws there. Then, while `allowance` lasts, a
// pixel of an encoded run whose change lowers the error by `lambda` a byte
// of its split or more. Search returns how many pixels changed.
class RowMoves {
 public:
  RowMoves(BlurredError& field, Picture& picture, const Palette& palette,
           std::span<const uint8_t> kept, const std::vector<double>& shares, double lambda = 0,
           long allowance = 0)
      : field_(field), picture_(picture), palette_(palette), kept_(kept), shares_(shares),
        lambda_(lambda), allowance_(allowance) {}

  size_t Search(int y, std::vector<RowRun>& runs) {
    Start(y);
    changed_ = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].absolute) {
        for (int x = runs[r].start; x < runs[r].start + runs[r].length; ++x) Pixel(x);
        continue;
      }
      Slot(runs[r], 0);
      Slot(runs[r], 1);
      SplitAll(runs, r);
      if (r + 1 < runs.size() && !runs[r + 1].absolute) Boundary(runs, r);
    }
    return changed_;
  }

  // The first pixel from x on in `run` that a split suits, if any.
  std::optional<Split> NextSplit(int y, const RowRun& run, int x) {
    Start(y);
    const int end = run.start + run.length;
    if (run.absolute || run.length < 3) return std::nullopt;
    for (; x < end; ++x) {
      // A colour of a single pixel in its run changes freely.
      if (Kept(x) || (run.length == 3 && x == run.start + 1)) continue;
      const int bytes = x == run.start || x == end - 1 ? 2 : 4;
      if (bytes > allowance_) continue;
      // No change of the pixel lowers the error by more than |c|^2 / a0.
      const double* c = field_.At(x, y_);
      if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] < lambda_ * bytes * field_.a0()) continue;
      double change;
      const int best = BestColour(palette_, row_[x], c, field_.a0(), &change);
      if (best != row_[x] && -change >= lambda_ * bytes) return Split{x, best, bytes, change};
    }
    return std::nullopt;
  }

 private:
  void Start(int y) {
    y_ = y;
    row_ = picture_.Row(y).data();
  }

  bool Kept(int x) const { return !kept_.empty() && kept_[size_t(y_) * picture_.width() + x]; }

  // Each pixel of the run a split suits, splitting the run there; r ends at
  // what is left of it.
  void SplitAll(std::vector<RowRun>& runs, size_t& r) {
    if (allowance_ <= 0) return;
    for (int x = runs[r].start;;) {
      const RowRun run = runs[r];
      const std::optional<Split> split = NextSplit(y_, run, x);
      if (!split) return;
      Set(split->x, split->colour);
      allowance_ -= split->bytes;
      std::vector<RowRun> pieces;
      if (split->x > run.start) pieces.push_back({run.start, split->x - run.start, false});
      pieces.push_back({split->x, 1, false});
      const int end = run.start + run.length;
      if (split->x + 1 < end) pieces.push_back({split->x + 1, end - split->x - 1, false});
      runs.erase(runs.begin() + ptrdiff_t(r));
      runs.insert(runs.begin() + ptrdiff_t(r), pieces.begin(), pieces.end());
      r += pieces.size() - 1;
      if (split->x + 1 >= end) return;
      x = split->x + 1;
    }
  }

  void Set(int x, int colour) {
    const Step s = Difference(palette_[colour], palette_[row_[x]]);
    row_[x] = uint8_t(colour);
    field_.Apply(x, y_, s.d);
    ++changed_;
  }

  // The change of pixel x to `colour`.
  double Change(int x, int colour) const {
    const Step s = Difference(palette_[colour], palette_[row_[x]]);
    const double* c = field_.At(x, y_);
    return 2 * (s.d[0] * c[0] + s.d[1] * c[1] + s.d[2] * c[2]) +
           (s.d[0] * s.d[0] + s.d[1] * s.d[1] + s.d[2] * s.d[2]) * field_.a0();
  }

  void Pixel(int x) {
    if (Kept(x)) return;
    double change;
    const int best = BestColour(palette_, row_[x], field_.At(x, y_), field_.a0(), &change);
    if (best != row_[x]) Set(x, best);
  }

  void Slot(const RowRun& run, int slot) {
    const int end = run.start + run.length;
    double c[3] = {};
    int m = 0;
    for (int x = run.start + slot; x < end; x += 2, ++m) {
      if (Kept(x)) return;
      for (int k = 0; k < 3; ++k) c[k] += field_.At(x, y_)[k];
    }
    if (m == 0) return;
    const int now = row_[run.start + slot];
    double change;
    const int best = BestColour(palette_, now, c, shares_[m], &change);
    if (best == now) return;
    const Step s = Difference(palette_[best], palette_[now]);
    for (int x = run.start + slot; x < end; x += 2) row_[x] = uint8_t(best);
    field_.Apply(run.start + slot, end, 2, y_, s.d);
    changed_ += m;
  }

  // Pixel x joins `to`, whose pattern gives it `colour` (or any colour, for
  // a run of one pixel), if that lowers the error, or empties `from` at no
  // cost.
  bool Join(int x, const RowRun& to, int colour, const RowRun& from) {
    if (Kept(x) || to.length >= kMaxEncodedRun) return false;
    double change;
    if (to.length == 1) {
      colour = BestColour(palette_, row_[x], field_.At(x, y_), field_.a0(), &change);
    } else {
      change = Change(x, colour);
    }
    if (!(change < -1e-9 || (from.length == 1 && change <= 0))) return false;
    if (colour != row_[x]) Set(x, colour);
    return true;
  }

  void Boundary(std::vector<RowRun>& runs, size_t& r) {
    RowRun &left = runs[r], &right = runs[r + 1];
    const int e = right.start;
    if (Join(e, left, left.length >= 2 ? row_[e - 2] : -1, right)) {
      ++left.length, ++right.start, --right.length;
    } else if (Join(e - 1, right, right.length >= 2 ? row_[e + 1] : -1, left)) {
      --left.length, --right.start, ++right.length;
    }
    if (right.length == 0) runs.erase(runs.begin() + ptrdiff_t(r) + 1);
    // An emptied left run leaves its place to the right one, which the
    // next step searches.
    if (left.length == 0) runs.erase(runs.begin() + ptrdiff_t(r)), --r;
  }

  BlurredError& field_;
  Picture& picture_;
  const Palette& palette_;
  std::span<const uint8_t> kept_;
  const std::vector<double>& shares_;
  double lambda_;
  long allowance_;
  int y_ = 0;
  uint8_t* row_ = nullptr;
  size_t changed_ = 0;
};

// Bands of rows searched side by side: a change moves the blurred error
// within kBlurReach rows of it, so bands two apart never touch the same
// values, and the even bands, then the odd ones, give the same result on
// any number of threads.
constexpr int kBand = 2 * kBlurReach;

// What a split gains in the sweep is less than it did when priced: the
// moves before it in the sweep take some of it. At this share of the
// price the sweeps spend most of what the budget leaves (at the full
// price, on the benchmark's wallpapers, a tenth of it); at a quarter, no
// more gain.
constexpr double kPriceShare = 0.5;

// What a byte of the budget left buys, and each band's share of it.
struct Spending {
  double lambda = 0;
  std::vector<long> allowance;  // per band
};

// The splits that lower the error most for their bytes would spend `left`
// down to the least lowering a byte, lambda, and each band may spend what
// its splits at lambda or more take, in proportion.
Spending PriceBytes(BlurredError& field, Picture& picture, const Palette& palette,
                    std::span<const uint8_t> kept, const std::vector<double>& shares,
                    const std::vector<std::vector<RowRun>>& runs, size_t left, int threads) {
  const int h = picture.height(), bands = (h + kBand - 1) / kBand;
  Spending out;
  out.allowance.assign(bands, 0);
  if (left == 0) return out;
  struct Priced {
    double per_byte;
    int bytes, band;
  };
  std::vector<std::vector<Priced>> by_row(h);
  ParallelFor(h, threads, [&](int y) {
    RowMoves moves(field, picture, palette, kept, shares, 0, 4);
    for (const RowRun& run : runs[y]) {
      for (std::optional<Split> split = moves.NextSplit(y, run, run.start); split;
           split = moves.NextSplit(y, run, split->x + 1)) {
        by_row[y].push_back({-split->change / split->bytes, split->bytes, y / kBand});
      }
    }
  });
  std::vector<Priced> all;
  for (const auto& row : by_row) all.insert(all.end(), row.begin(), row.end());
  // Each split takes 2 bytes or more: no more than left / 2 of them fit.
  const auto fit = all.begin() + ptrdiff_t(std::min(all.size(), left / 2 + 1));
  std::partial_sort(all.begin(), fit, all.end(),
                    [](const Priced& a, const Priced& b) { return a.per_byte > b.per_byte; });
  all.erase(fit, all.end());
  std::vector<long> wanted(bands, 0);
  size_t spent = 0, total = 0;
  for (const Priced& p : all) {
    if (spent + p.bytes > left) break;
    spent += p.bytes, out.lambda = p.per_byte;
    wanted[p.band] += p.bytes, total += p.bytes;
  }
  for (int b = 0; b < bands && total > 0; ++b) out.allowance[b] = long(left * wanted[b] / total);
  return out;
}

}  // namespace

BlurredLogo BlurredSearch(const RgbImage& target, const Picture& start, const Palette& palette,
                          std::span<const uint8_t> kept, int max_passes) {
  const int w = target.width, h = target.height;
  BlurredLogo out;
  out.picture = start;
  BlurredError field(target, out.picture, palette, 1);
  for (out.passes = 0; out.passes < max_passes;) {
    ++out.passes;
    size_t changed = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!kept.empty() && kept[size_t(y) * w + x]) continue;
        uint8_t& index = out.picture.Row(y)[x];
        double change;
        const int best = BestColour(palette, index, field.At(x, y), field.a0(), &change);
        if (best == index) continue;
        const Step s = Difference(palette[best], palette[index]);
        index = uint8_t(best);
        ++changed;
        field.Apply(x, y, s.d);
      }
    }
    if (changed == 0) break;
  }
  out.bytes = Assembled(out.picture, palette);
  return out;
}

BlurredLogo BlurredSearchWithinBytes(const RgbImage& target, const BlurredLogo& start,
                                     const Palette& palette, std::span<const uint8_t> kept,
                                     size_t budget, int max_passes, int threads) {
  const int h = target.height;
  BlurredLogo out;
  out.picture = start.picture;
  BlurredError field(target, out.picture, palette, threads);
  const std::vector<double> shares = SlotShares(field.a());
  const int bands = (h + kBand - 1) / kBand;
  // The start's runs; the moves keep them valid, and what the budget
  // leaves is counted on them.
  std::vector<std::vector<RowRun>> runs(h);
  if (!start.bytes.empty()) {
    runs = FileRuns(start.bytes, h);
  } else {
    ParallelFor(h, threads, [&](int y) {
      size_t at = 0;
      runs[y] = RowRuns(EncodeRowLossless(out.picture.Row(y)), at);
    });
  }
  auto left = [&] {
    size_t file = kRleHeaderBytes + 2;
    for (const std::vector<RowRun>& row : runs) {
      file += 2;
      for (const RowRun& run : row) file += run.absolute ? AbsoluteRunBytes(run.length) : EncodedRunBytes();
    }
    return budget > file ? budget - file : 0;
  };
  auto sweep = [&](const Spending& spending) {
    std::vector<size_t> changed(bands);
    for (int parity = 0; parity < 2; ++parity) {
      ParallelFor((bands - parity + 1) / 2, threads, [&](int i) {
        const int band = 2 * i + parity;
        RowMoves moves(field, out.picture, palette, kept, shares, spending.lambda,
                       spending.allowance.empty() ? 0 : spending.allowance[band]);
        for (int y = band * kBand; y < std::min(h, (band + 1) * kBand); ++y) {
          changed[band] += moves.Search(y, runs[y]);
        }
      });
    }
    return std::any_of(changed.begin(), changed.end(), [](size_t n) { return n > 0; });
  };
  // The moves that cost nothing first, so that the splits are priced at
  // what is left for them to gain (priced before, most of them would find
  // nothing left to gain when their turn came).
  for (out.passes = 0; out.passes < max_passes;) {
    ++out.passes;
    bool changed = sweep(Spending{});
    const size_t bytes_left = left();
    Spending spending =
        PriceBytes(field, out.picture, palette, kept, shares, runs, bytes_left, threads);
    spending.lambda *= kPriceShare;
    if (bytes_left > 0) changed |= sweep(spending);
    if (!changed) break;
  }
  // The runs as they stand draw the picture within the budget; their
  // fewest bytes would take as long again to find.
  std::vector<std::vector<uint8_t>> codes(h);
  ParallelFor(h, threads, [&](int y) { codes[y] = RowCodes(out.picture.Row(y), runs[y]); });
  out.bytes = AssembleRle(target.width, codes, palette);
  return out;
}

}  // namespace kavrin
