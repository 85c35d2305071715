// The logo quality benchmark: for each picture, our plain and dithered
// logos and the two baselines, against the picture cover-fitted to 640x480.
// Usage: logo_quality [--png DIR] [--budget BYTES] [--stages] PICTURE...
// Prints a Markdown table, with the distance from ours dithered to a
// direct binary search without budget from it (logo/make/blurred_search.h); with --png, writes
// NAME-fitted.png, NAME-plain.png, NAME-dither.png, NAME-dbs.png and
// NAME-fs.png (the dithered baseline) into DIR; with
// --stages, a second table of the time fitting the picture took and the
// time the rest of the making took, each timed from here.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <vips/vips.h>

#include "bench/logo_quality/baselines.h"
#include "logo/make/blurred_search.h"
#include "logo/make/make_logo.h"
#include "logo/make/quality.h"

namespace kavrin {
namespace {

void WritePng(const std::string& dir, const std::string& name, const RgbImage& image) {
  VipsImage* png = vips_image_new_from_memory(image.rgb.data(), image.rgb.size(), image.width,
                                              image.height, 3, VIPS_FORMAT_UCHAR);
  const std::string path = dir + "/" + name + ".png";
  if (png == nullptr || vips_pngsave(png, path.c_str(), nullptr) != 0) {
    std::fprintf(stderr, "logo_quality: cannot write %s: %s\n", path.c_str(), vips_error_buffer());
  }
  if (png != nullptr) g_object_unref(png);
}

// Wall and processor seconds (all threads) of one stage.
struct StageTime {
  double wall = 0;
  double cpu = 0;
};

template <typename Fn>
StageTime Time(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  fn();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), double(std::clock() - cpu_start) / CLOCKS_PER_SEC};
}

struct Timed {
  MadeLogo logo;
  StageTime fit;   // loading the picture and fitting it to 640x480
  StageTime rest;  // palette, search and rounds
  double seconds() const { return fit.wall + rest.wall; }
  double cpu_seconds() const { return fit.cpu + rest.cpu; }
};

Timed Make(const std::string& path, bool dither, size_t budget) {
  MakeOptions options;
  options.fit = Fit::kCover;
  options.dither = dither ? Dither::kAlways : Dither::kNever;
  options.budget = budget;
  Timed timed;
  RgbImage fitted;
  timed.fit = Time([&] { fitted = LoadFitted(path, options.fit, options.background); });
  timed.rest = Time([&] { timed.logo = MakeFittedLogo(std::move(fitted), path, options); });
  return timed;
}

std::string Figures(const RgbImage& fitted, const RgbImage& shown) {
  char out[64];
  std::snprintf(out, sizeof out, "%.2f / %.3f", Psnr(fitted, shown), Ssim(fitted, shown));
  return out;
}

std::string Stages(const Timed& timed) {
  char out[80];
  std::snprintf(out, sizeof out, "%.2f (%.2f), %.2f (%.2f)", timed.fit.wall, timed.fit.cpu,
                timed.rest.wall, timed.rest.cpu);
  return out;
}

std::string Kb(size_t bytes) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f KB", bytes / 1000.0);
  return out;
}

std::string Shrunk(const RgbImage& fitted, const BaselineLogo& b) {
  return Figures(fitted, b.shown) + " (" +
         (b.width == fitted.width ? std::string("full size") : std::to_string(b.width) + " px") + ")";
}

int Main(int argc, char** argv) {
  // Each make loads its picture afresh, as kavrin-logo does: libvips' cache
  // would hand the second make of a picture the first one's decoding.
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_cache_set_max(0);
  std::string png_dir;
  size_t budget = kMaxLogoBytes;
  bool stages = false;
  std::vector<std::string> pictures;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      png_dir = argv[++i];
    } else if (arg == "--budget" && i + 1 < argc) {
      budget = std::stoul(argv[++i]);
    } else if (arg == "--stages") {
      stages = true;
    } else {
      pictures.push_back(arg);
    }
  }
  std::printf("| picture | FS, full size | FS, shrunk to fit | no dither, shrunk to fit"
              " | ours, plain: bytes, PSNR / SSIM | ours, dithered: bytes"
              " | blurred PSNR: plain → dithered | seconds: plain, dithered | CPU seconds: plain, dithered"
              " | DBS, no budget: blurred PSNR, bytes | dithered − DBS |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<std::string> stage_rows;
  for (const std::string& path : pictures) {
    const std::string name = std::filesystem::path(path).stem().string();
    try {
      const Timed plain = Make(path, false, budget), dithered = Make(path, true, budget);
      const RgbImage& fitted = plain.logo.fitted;
      const BaselineLogo fs = ShrinkUntilItFits(fitted, true, budget);
      const BaselineLogo flat = ShrinkUntilItFits(fitted, false, budget);
      const LogoReport &p = plain.logo.report, &d = dithered.logo.report;
      const BlurredLogo dbs = BlurredSearch(fitted, dithered.logo.picture, dithered.logo.palette);
      const double dbs_blurred = BlurredPsnr(fitted, Render(dbs.picture, dithered.logo.palette));
      std::printf("| %s | %s, %s | %s | %s | %zu, %.2f / %.3f | %zu | %.1f → %.1f | %.2f, %.2f | %.1f, %.1f"
                  " | %.2f, %zu%s | %.2f |\n",
                  name.c_str(), Kb(fs.full_bytes).c_str(), Figures(fitted, fs.full_shown).c_str(),
                  Shrunk(fitted, fs).c_str(), Shrunk(fitted, flat).c_str(), p.bytes, p.psnr, p.ssim,
                  d.bytes, p.blurred_psnr, d.blurred_psnr, plain.seconds(), dithered.seconds(),
                  plain.cpu_seconds(), dithered.cpu_seconds(), dbs_blurred, dbs.bytes.size(),
                  dbs.bytes.size() <= budget ? " (fits)" : "", d.blurred_psnr - dbs_blurred);
      std::fflush(stdout);
      std::string row = "| ";
      row.append(name).append(" | ").append(Stages(plain)).append(" | ");
      stage_rows.push_back(row.append(Stages(dithered)).append(" |"));
      if (!png_dir.empty()) {
        WritePng(png_dir, name + "-fitted", fitted);
        WritePng(png_dir, name + "-plain", Render(plain.logo.picture, plain.logo.palette));
        WritePng(png_dir, name + "-dither", Render(dithered.logo.picture, dithered.logo.palette));
        WritePng(png_dir, name + "-fs", fs.shown);
        WritePng(png_dir, name + "-dbs", Render(dbs.picture, dithered.logo.palette));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "logo_quality: %s: %s\n", path.c_str(), e.what());
      return 1;
    }
  }
  if (stages) {
    std::printf("\nSeconds by stage, wall (CPU): fit, the rest of the making\n\n"
                "| picture | plain | dithered |\n|---|---|---|\n");
    for (const std::string& row : stage_rows) std::printf("%s\n", row.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace kavrin

int main(int argc, char** argv) { return kavrin::Main(argc, argv); }
