#include "logo/make/make_logo.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "logo/make/quality.h"
#include "logo/make/rd_encoder.h"

namespace kavrin {
namespace {

// Rounds of palette refinement. On the benchmark's pictures, 5 rounds of
// k-means before the search gave up to 0.6 dB; a search round after it
// is kept only when it raises the score and still fits.
constexpr int kNearestRounds = 8;
constexpr int kSearchRounds = 2;
// Below this lambda bytes hardly count: the search has nothing to gain.
constexpr double kLeastLambda = 0.1;

// Measures the stages of the making one after the other.
class Stopwatch {
 public:
  Stopwatch() : wall_(Wall()), cpu_(Cpu()) {}
  // The time since the last lap (or the start), into `stage`.
  void Lap(StageTime& stage) {
    const double wall = Wall(), cpu = Cpu();
    stage = {wall - wall_, cpu - cpu_};
    wall_ = wall, cpu_ = cpu;
  }

 private:
  static double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static double Cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
  }
  double wall_, cpu_;
};

// What a round of refinement must raise: PSNR, or for dithering (which
// aims at the picture seen from a little further away) the blurred PSNR.
double Score(const RgbImage& fitted, const RdLogo& logo, const Palette& palette, bool dither) {
  const RgbImage shown = Render(logo.picture, palette);
  return dither ? BlurredPsnr(fitted, shown) : Psnr(fitted, shown);
}

MadeLogo MakeLogoFromFitted(RgbImage fitted, const std::string& name,
                            const MakeOptions& options, Stopwatch& watch, StageTime fit_time) {
  const size_t smallest = SmallestRleBytes(fitted.width, fitted.height);
  if (options.budget < smallest) {
    throw MakeError(name + ": a budget of " + std::to_string(options.budget) +
                    " bytes is below the smallest logo, " + std::to_string(smallest) + " bytes");
  }
  MadeLogo made;
  made.times.fit = fit_time;
  const int threads = options.threads > 0 ? options.threads
                                          : std::max(1u, std::thread::hardware_concurrency());
  RdOptions rd{options.budget, options.dither, threads};
  Palette palette = ChoosePalette(fitted, options.palette);
  const bool refine = options.palette == PaletteChoice::kAuto;
  if (refine) palette = RefineForNearest(fitted, palette, kNearestRounds, threads);
  watch.Lap(made.times.palette);
  RdLogo logo = EncodeWithinBudget(fitted, palette, rd);
  watch.Lap(made.times.search);
  int passes = logo.passes;
  double score = Score(fitted, logo, palette, options.dither);
  // The search's choices shift which pixels each colour draws; moving the
  // colours to their pixels' means and searching again at the same lambda
  // lowers the error, and the bytes hardly change.
  for (int round = 0; refine && round < kSearchRounds; ++round) {
    const Palette moved = AverageOver(fitted, logo.picture, palette);
    if (moved == palette) break;
    RdLogo tried = EncodeAtLambda(fitted, moved, logo.lambda, rd);
    ++passes;
    if (tried.bytes.size() > options.budget) break;
    const double tried_score = Score(fitted, tried, moved, options.dither);
    if (tried_score <= score) break;
    score = tried_score, palette = moved, logo = std::move(tried);
  }
  // A moved palette can draw the picture in fewer bytes; what it leaves of
  // the budget buys a lower lambda.
  if (logo.bytes.size() < options.budget * 0.99 && logo.lambda > kLeastLambda) {
    RdLogo again = EncodeBelow(fitted, palette, rd, logo);
    passes += again.passes;
    if (Score(fitted, again, palette, options.dither) > score) logo = std::move(again);
  }
  watch.Lap(made.times.rounds);
  made.palette = palette;
  logo.passes = passes;
  made.bytes = std::move(logo.bytes);
  made.picture = std::move(logo.picture);
  made.passes = logo.passes;
  made.fitted = std::move(fitted);
  const RgbImage shown = Render(made.picture, made.palette);
  made.report = {made.bytes.size(), options.budget, Psnr(made.fitted, shown),
                 Ssim(made.fitted, shown), BlurredPsnr(made.fitted, shown)};
  return made;
}

}  // namespace

MadeLogo MakeLogo(const std::string& path, const MakeOptions& options) {
  Stopwatch watch;
  RgbImage fitted = LoadFitted(path, options.fit, options.background);
  StageTime fit;
  watch.Lap(fit);
  return MakeLogoFromFitted(std::move(fitted), path, options, watch, fit);
}

MadeLogo MakeLogoFromImage(const RgbImage& image, const std::string& name,
                           const MakeOptions& options) {
  Stopwatch watch;
  RgbImage fitted = FitImage(image, name, options.fit, options.background);
  StageTime fit;
  watch.Lap(fit);
  return MakeLogoFromFitted(std::move(fitted), name, options, watch, fit);
}

}  // namespace kavrin
