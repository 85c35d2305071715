#include "logo/make/make_logo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "logo/make/blurred_search.h"
#include "logo/make/flat_areas.h"
#include "logo/make/parallel.h"
#include "logo/make/quality.h"
#include "logo/make/rd_encoder.h"
#include "rle/rle_encoder.h"

namespace kavrin {
namespace {

// Rounds of palette refinement. On the benchmark's pictures, 5 rounds of
// k-means before the search gave up to 0.6 dB; a search round after it
// is kept only when it raises the score and still fits.
constexpr int kNearestRounds = 8;
constexpr int kSearchRounds = 2;
// Below this lambda bytes hardly count: the search has nothing to gain.
constexpr double kLeastLambda = 0.1;
// Without dithering, libimagequant's palettes at its default speed and at
// its slowest differ by chance: on the benchmark's wallpapers each is the
// better one on some, by up to 0.1 dB, so both are searched.
constexpr int kOtherQuantizeSpeed = 1;

// Dithering: how much error is carried to the next pixel, and whether the
// palette is refined for nearest colours first, suit pictures differently.
// On the benchmark's wallpapers a carry of 0.3 beats 0.5 by 1.3 dB of
// blurred PSNR on a fine wood grain, 0.7 beats it by 0.3 to 0.8 dB on pixel
// art and Truchet tiles, and libimagequant's own palette wins 0.4 dB on a
// smooth picture; 0.5 is best on the rest. Each start is tried twice, the
// score it would reach at the budget read off between the two, and the
// best one is searched to the budget: 8 trials more than one start alone,
// each with one sweep over half the rows (a quarter of a search), where
// trying every start to the budget would take 15 searches or more.
struct DitherStart {
  float carry;
  bool refined;
};
constexpr DitherStart kDitherStarts[] = {
    {0.5f, true}, {0.3f, true}, {0.7f, true}, {0.7f, false}};

// Above this share of flat colour (FlatAreas) the default carries no error
// anywhere: what is left between the flat areas gets its search's palette
// rounds and the budget's last bytes, which the dithered search leaves.
constexpr double kPlainShare = 0.5;

// What a round of refinement must raise: PSNR, or for dithering (which
// aims at the picture seen from a little further away) the blurred PSNR.
double Score(const RgbImage& fitted, const RdLogo& logo, const Palette& palette,
             const RdOptions& rd) {
  const RgbImage shown = Render(logo.picture, palette);
  return rd.dither ? BlurredPsnr(fitted, shown, rd.threads) : Psnr(fitted, shown);
}

struct Candidate {
  RdLogo logo;
  Palette palette{};
  double score = 0;
};

Candidate Searched(const RgbImage& fitted, const Palette& palette, const RdOptions& rd) {
  RdLogo logo = EncodeWithinBudget(fitted, palette, rd);
  const double score = Score(fitted, logo, palette, rd);
  return {std::move(logo), palette, score};
}

// After the search, without dithering: palette rounds.
Candidate Rounds(const RgbImage& fitted, Candidate c, const RdOptions& rd, bool refine) {
  // The search's choices shift which pixels each colour draws; moving the
  // colours to their pixels' means and searching again at the same lambda
  // lowers the error, and the bytes hardly change. (With dithering it never
  // won on the benchmark's wallpapers once the colours are fitted last.)
  for (int round = 0; refine && !rd.dither && round < kSearchRounds; ++round) {
    const Palette moved = AverageOver(fitted, c.logo.picture, c.palette);
    if (moved == c.palette) break;
    RdLogo tried = EncodeAtLambda(fitted, moved, c.logo.lambda, rd);
    if (tried.bytes.size() > rd.budget) break;
    const double tried_score = Score(fitted, tried, moved, rd);
    if (tried_score <= c.score) break;
    c.score = tried_score, c.palette = moved, c.logo = std::move(tried);
  }
  return c;
}

// Then the budget's last bytes and the colours last.
Candidate Finish(const RgbImage& fitted, Candidate c, RdOptions rd, bool refine) {
  // A moved palette can draw the picture in fewer bytes; what it leaves of
  // the budget buys a lower lambda. Without dithering, rows from a try over
  // the budget spend what no single lambda reaches.
  rd.fill_budget = !rd.dither;
  if ((rd.fill_budget || c.logo.bytes.size() < rd.budget * 0.99) &&
      c.logo.lambda > kLeastLambda) {
    RdLogo again = EncodeBelow(fitted, c.palette, rd, c.logo);
    const double again_score = Score(fitted, again, c.palette, rd);
    if (again_score > c.score) c.logo = std::move(again), c.score = again_score;
  }
  // Last, the colours that suit the pixels as drawn, which cost no bytes:
  // the means of their pixels, or for dithering those that best match the
  // picture when both are blurred (on the benchmark's wallpapers 0.7 to 2.7
  // dB of blurred PSNR; searching again with them loses more than it wins).
  if (refine) {
    const Palette recoloured =
        rd.dither ? FitForBlurred(fitted, c.logo.picture, c.palette, rd.threads)
                  : AverageOver(fitted, c.logo.picture, c.palette);
    const double recoloured_score = Score(fitted, c.logo, recoloured, rd);
    if (recoloured_score > c.score) {
      c.palette = recoloured, c.score = recoloured_score;
      SetRlePalette(c.logo.bytes, recoloured);
    }
  }
  return c;
}

Candidate Settle(const RgbImage& fitted, Candidate c, const RdOptions& rd, bool refine) {
  return Finish(fitted, Rounds(fitted, std::move(c), rd, refine), rd, refine);
}

Candidate Better(Candidate a, Candidate b) { return b.score > a.score ? std::move(b) : std::move(a); }

// One palette's logo to the budget and its palette rounds.
Candidate SearchedAndSettled(const RgbImage& fitted, const Palette& palette, const RdOptions& rd,
                             bool refine) {
  return Settle(fitted, Searched(fitted, palette, rd), rd, refine);
}

// Without dithering, the two palettes are searched roughly and taken
// through their rounds, and the better one to the budget: the search
// before the rounds stops within 3% of the budget, since the rounds move
// the bytes by up to 13% (pixels-l). (A dithered search that stopped within
// 1% instead of 0.3% lost up to 1 dB of blurred PSNR on a screenshot.)
constexpr double kNearBeforeRounds = 0.97;

Candidate Plain(const RgbImage& fitted, const MakeOptions& options, const RdOptions& rd) {
  auto from = [&](const Palette& palette, bool refine) {
    if (!refine) return SearchedAndSettled(fitted, palette, rd, refine);
    RdOptions rough = rd;
    rough.near = kNearBeforeRounds;
    return Rounds(fitted, Searched(fitted, palette, rough), rd, refine);
  };
  if (options.palette != PaletteChoice::kAuto) {
    return from(ChoosePalette(fitted, options.palette), false);
  }
  auto refined = [&](int speed) {
    return RefineForNearest(fitted, ChoosePalette(fitted, options.palette, speed), kNearestRounds,
                            rd.threads);
  };
  // The two palettes' logos are made side by side, each on all the
  // threads, so that what runs on one thread in each (libimagequant, the
  // scores, the rows' assembly) overlaps the other's search.
  Candidate second;
  std::exception_ptr failed;
  std::thread beside([&] {
    try {
      second = from(refined(kOtherQuantizeSpeed), true);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  Candidate first;
  try {
    first = from(refined(kQuantizeSpeed), true);
  } catch (...) {
    beside.join();
    throw;
  }
  beside.join();
  if (failed) std::rethrow_exception(failed);
  // The budget's last bytes for the better of the two only: they differ
  // by chance, by up to 0.1 dB, and filling is half the work of each.
  return Finish(fitted, Better(std::move(first), std::move(second)), rd, true);
}

// Where a start would meet the budget, from two searches: the first at
// `lambda`, the second where the first's bytes and `slope` (of log bytes
// over log lambda) say the budget lies. Scores are taken as linear in log
// bytes between (and a little past) the two.
struct Probe {
  double score = 0;   // at the budget
  double lambda = 0;  // that meets the budget
  double slope = 0;
};

Probe ProbeStart(const RgbImage& fitted, const Palette& palette, const RdOptions& rd,
                 double lambda, double slope) {
  const double goal = std::log(double(rd.budget) * 0.9985);
  auto at = [&](double l) {
    const RdLogo logo = EncodeAtLambda(fitted, palette, l, rd);
    return std::pair{std::log(double(logo.bytes.size())), Score(fitted, logo, palette, rd)};
  };
  const auto [bytes1, score1] = at(lambda);
  // Drawn exactly within the budget: there is nothing to gain.
  if (std::isinf(score1) && bytes1 <= goal) return {score1, lambda, slope};
  const double second = lambda * std::exp(std::clamp((goal - bytes1) / slope, -4.0, 4.0));
  const auto [bytes2, score2] = at(second);
  Probe out{score1, lambda, slope};
  if (std::abs(bytes2 - bytes1) < 1e-9) {
    out.score = std::max(score1, score2);
    return out;
  }
  const double along = std::clamp((goal - bytes1) / (bytes2 - bytes1), -0.5, 1.5);
  out.score = score1 + along * (score2 - score1);
  out.slope = (bytes2 - bytes1) / std::log(second / lambda);
  if (out.slope < -1e-3) {
    // Bytes that hardly moved between the two (noise, far over the budget)
    // would send it off by powers of ten: no further than e^2 past them.
    const double lo = std::log(std::min(lambda, second)) - 2, hi = std::log(std::max(lambda, second)) + 2;
    out.lambda = std::exp(std::clamp(std::log(lambda) + (goal - bytes1) / out.slope, lo, hi));
  } else {
    out.slope = slope;
  }
  return out;
}

// The starts are told apart on every other band of kProbeBand rows: half
// the work, and a band keeps the neighbouring rows the dithered search
// compensates between. On the benchmark's pictures the same start wins as
// on the whole picture on all but two (within 0.05 and 0.3 dB of blurred
// PSNR). The sample's budget is the whole picture's, less the header, in
// proportion to the rows it keeps.
constexpr int kProbeBand = 8;

struct ProbeSample {
  RgbImage image;
  std::vector<uint8_t> flat;  // the rows' part of RdOptions::flat
  size_t budget = 0;
};

ProbeSample SampleForProbes(const RgbImage& fitted, const RdOptions& rd) {
  const size_t header = SmallestRleBytes(0, 0);
  ProbeSample out;
  std::vector<int> rows;
  for (int y = 0; y < fitted.height; ++y) {
    if ((y / kProbeBand) % 2 == 0) rows.push_back(y);
  }
  out.image = RgbImage(fitted.width, int(rows.size()));
  const size_t stride = size_t(fitted.width) * 3;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::copy_n(fitted.At(0, rows[i]), stride, out.image.At(0, int(i)));
    if (!rd.flat.empty()) {
      const auto row = rd.flat.begin() + ptrdiff_t(rows[i]) * fitted.width;
      out.flat.insert(out.flat.end(), row, row + fitted.width);
    }
  }
  out.budget = header + (rd.budget - header) * rows.size() / size_t(fitted.height);
  return out;
}

// The search on the blurred error itself (BlurredSearch), kept when it
// fits and scores higher. A dithered logo that leaves 1% of the budget or
// more has met it at the search's least lambda: no run choice needs the
// bytes, and the search without a budget may spend them (the flat logo of
// kinds.py: 1.4 dB of blurred PSNR in 12,022 bytes of 47,608). Where the
// budget binds, or that search does not fit, the search within the budget:
// on the benchmark's wallpapers 2 passes, the colours fitted again to the
// picture it drew and 1 pass more give 1.4 to 4.3 dB of blurred PSNR for
// 0.4 to 0.5 s of processor time; 3 passes and 2 more add up to 0.3 dB
// more, at a third more of the time.
// Flat colour (RdOptions::flat) keeps its pixels.
constexpr int kWithinPasses = 2;
constexpr int kAgainPasses = 1;
constexpr int kUnboundedPasses = 40;

// `c`, or `searched` drawn in `palette` if it fits and scores higher.
void Keep(const RgbImage& fitted, Candidate& c, BlurredLogo searched, const Palette& palette,
          const RdOptions& rd) {
  if (searched.bytes.size() > rd.budget) return;
  const double score = BlurredPsnr(fitted, Render(searched.picture, palette), rd.threads);
  if (score <= c.score) return;
  c.logo.bytes = std::move(searched.bytes), c.logo.picture = std::move(searched.picture);
  c.palette = palette, c.score = score;
}

Candidate Spend(const RgbImage& fitted, Candidate c, const RdOptions& rd) {
  if (std::isinf(c.score)) return c;
  if (c.logo.bytes.size() < rd.budget * 0.99) {
    // Its bytes grow pass by pass: once one pass takes more than the
    // budget, the rest are not worth making (the gradient: 141 KB in the
    // end, 0.4 s of one core's time).
    BlurredLogo searched = BlurredSearch(fitted, c.logo.picture, c.palette, rd.flat, 1);
    if (searched.bytes.size() <= rd.budget) {
      searched = BlurredSearch(fitted, searched.picture, c.palette, rd.flat, kUnboundedPasses);
    }
    if (searched.bytes.size() <= rd.budget) {
      const Palette palette = c.palette;
      Keep(fitted, c, std::move(searched), palette, rd);
      return c;
    }
  }
  // From each row in its fewest bytes, which frees some for the search.
  const BlurredLogo first =
      BlurredSearchWithinBytes(fitted, BlurredLogo{c.logo.picture, {}}, c.palette, rd.flat,
                               rd.budget, kWithinPasses, rd.threads);
  const Palette recoloured = FitForBlurred(fitted, first.picture, c.palette, rd.threads);
  Keep(fitted, c,
       BlurredSearchWithinBytes(fitted, first, recoloured, rd.flat, rd.budget, kAgainPasses,
                                rd.threads),
       recoloured, rd);
  return c;
}

Candidate Dithered(const RgbImage& fitted, const MakeOptions& options, RdOptions rd) {
  const Palette chosen = ChoosePalette(fitted, options.palette);
  if (options.palette != PaletteChoice::kAuto) {
    return SearchedAndSettled(fitted, chosen, rd, false);
  }
  const Palette refined = RefineForNearest(fitted, chosen, kNearestRounds, rd.threads);
  // Bytes fall roughly as a power of lambda (0.2 to 0.8 on the benchmark's
  // pictures); each start begins where the one before met the budget.
  double lambda = rd.first_lambda, slope = -0.5;
  Probe best;
  const DitherStart* winner = nullptr;
  const ProbeSample sample = SampleForProbes(fitted, rd);
  RdOptions trial = rd;
  trial.one_sweep = true;
  trial.budget = sample.budget;
  trial.flat = sample.flat;
  for (const DitherStart& start : kDitherStarts) {
    trial.carry = start.carry;
    const Probe probe =
        ProbeStart(sample.image, start.refined ? refined : chosen, trial, lambda, slope);
    lambda = probe.lambda, slope = probe.slope;
    if (winner == nullptr || probe.score > best.score) best = probe, winner = &start;
    if (std::isinf(best.score)) break;
  }
  rd.carry = winner->carry;
  rd.first_lambda = best.lambda;
  return Spend(fitted,
               Settle(fitted, Searched(fitted, winner->refined ? refined : chosen, rd), rd, true),
               rd);
}

}  // namespace

MadeLogo MakeLogo(const std::string& path, const MakeOptions& options) {
  std::string note;
  MadeLogo made = MakeFittedLogo(LoadFitted(path, options.fit, options.background, &note), path,
                                 options);
  made.note = std::move(note);
  return made;
}

MadeLogo MakeFittedLogo(RgbImage fitted, const std::string& name, const MakeOptions& options) {
  const size_t smallest = SmallestRleBytes(fitted.width, fitted.height);
  if (options.budget < smallest) {
    throw MakeError(name + ": a budget of " + std::to_string(options.budget) +
                    " bytes is below the smallest logo, " + std::to_string(smallest) + " bytes");
  }
  MadeLogo made;
  const int threads = options.threads > 0 ? options.threads : UsableProcessors();
  RdOptions rd;
  rd.budget = options.budget, rd.threads = threads;
  std::vector<uint8_t> flat;
  double dithered = options.dither == Dither::kAlways ? 1 : 0;
  if (options.dither == Dither::kAuto) {
    flat = FlatAreas(fitted);
    const double share = FlatShare(flat);
    if (share < kPlainShare) dithered = 1 - share, rd.flat = flat;
  }
  rd.dither = dithered > 0;
  Candidate best = rd.dither ? Dithered(fitted, options, rd) : Plain(fitted, options, rd);
  made.palette = best.palette;
  made.bytes = std::move(best.logo.bytes);
  made.picture = std::move(best.logo.picture);
  made.fitted = std::move(fitted);
  const RgbImage shown = Render(made.picture, made.palette);
  made.report = {made.bytes.size(), options.budget, Psnr(made.fitted, shown),
                 Ssim(made.fitted, shown, threads), BlurredPsnr(made.fitted, shown, threads),
                 dithered};
  return made;
}

}  // namespace kavrin
