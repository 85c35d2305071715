#include "logo/make/make_logo.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>

#include "logo/make/blurred_search.h"
#include "logo/make/parallel.h"
#include "logo/make/quality.h"
#include "testing/drawn_image.h"

#include "testing/picture_fixtures.h"

namespace kavrin {
namespace {

// The whole way from a picture file to a logo, read back by Pillow.
TEST(MakeLogoTest, PillowReadsTheLogoAsReported) {
  struct Case {
    const char* file;
    MakeOptions options;
  };
  MakeOptions vga_cover;
  vga_cover.fit = Fit::kCover;
  vga_cover.palette = PaletteChoice::kVga;
  vga_cover.dither = Dither::kNever;
  MakeOptions small_budget;
  small_budget.budget = 9000;
  MakeOptions plain;
  plain.dither = Dither::kNever;
  plain.budget = 12000;
  const Case cases[] = {{"halves.jpg", MakeOptions{}}, {"four.png", vga_cover},
                        {"halves.webp", small_budget}, {"halves.png", plain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const MadeLogo logo = MakeLogo(TestPicture(c.file), c.options);
    EXPECT_LE(logo.bytes.size(), c.options.budget);
    EXPECT_EQ(logo.report.bytes, logo.bytes.size());
    EXPECT_EQ(logo.report.budget, c.options.budget);
    EXPECT_GT(logo.report.psnr, 20);
    EXPECT_GT(logo.report.ssim, 0.5);
    const PillowReading pillow = ReadWithPillow(logo.bytes);
    EXPECT_EQ(pillow.palette, logo.palette);
    EXPECT_EQ(pillow.indices, Indices(logo.picture));
    if (c.options.palette == PaletteChoice::kVga) {
      EXPECT_EQ(logo.palette, kVgaPalette);
    }
  }
}

// A picture with smooth parts and texture, where the search has choices
// to make on every row.
RgbImage Textured(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.At(x, y);
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(128 + 100 * std::sin(x * 0.3) * std::cos(y * 0.2));
      p[2] = uint8_t((x * 7 + y * 13) % 97 + (y > height / 2 ? 150 : 0));
    }
  }
  return image;
}

// Rows and palette rounds are shared among however many threads there
// are: the file must not depend on how many.
TEST(MakeLogoTest, SameFileOnAnyNumberOfThreads) {
  for (const Dither dither : {Dither::kNever, Dither::kAlways, Dither::kAuto}) {
    SCOPED_TRACE(int(dither));
    MakeOptions options;
    options.dither = dither;
    options.budget = 6000;
    options.threads = 1;
    const std::vector<uint8_t> alone = MakeFittedLogo(Textured(160, 120), "t", options).bytes;
    for (const int threads : {2, 3, 8}) {
      options.threads = threads;
      EXPECT_EQ(MakeFittedLogo(Textured(160, 120), "t", options).bytes, alone) << threads;
    }
  }
}

// Shaded pixel art, each of its pixels a 4x4 square: more colours than
// the palette holds, in flat squares with hard edges.
RgbImage PixelArt(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int ax = x / 4, ay = y / 4, shade = (ax * 7 + ay * 13) % 5 * 9;
      uint8_t* p = image.At(x, y);
      const bool wall = (ax / 6 + ay / 5) % 2 == 0;
      p[0] = uint8_t((wall ? 160 : 60) + shade);
      p[1] = uint8_t((wall ? 80 : 140) + shade);
      p[2] = uint8_t((ay < 8 ? 200 : 50) + shade);
    }
  }
  return image;
}

// A smooth gradient in three channels.
RgbImage Gradient(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.At(x, y);
      p[0] = uint8_t(40 + x * 180 / width), p[1] = uint8_t(30 + y * 200 / height);
      p[2] = uint8_t(220 - (x + y) * 150 / (width + height));
    }
  }
  return image;
}

// The default keeps flat colour clean, as plain does (dithering it costs
// PSNR and SSIM and draws stripes), and dithers a gradient, where plain
// leaves bands that blurring does not hide.
TEST(MakeLogoTest, DefaultDithersGradientsAndNotFlatColour) {
  struct Case {
    const char* name;
    RgbImage picture;
    bool flat;
  };
  const Case cases[] = {{"pixel art", PixelArt(160, 120), true},
                        {"gradient", Gradient(160, 120), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeOptions options;
    options.budget = 9000;
    auto report = [&](Dither dither) {
      options.dither = dither;
      return MakeFittedLogo(c.picture, c.name, options).report;
    };
    const LogoReport by_default = report(Dither::kAuto), plain = report(Dither::kNever),
                     dithered = report(Dither::kAlways);
    if (c.flat) {
      EXPECT_EQ(by_default.dithered, 0);
      EXPECT_GE(by_default.psnr, plain.psnr - 0.3);
      EXPECT_GE(by_default.ssim, plain.ssim - 0.003);
      EXPECT_GT(by_default.psnr, dithered.psnr + 1);
    } else {
      EXPECT_GT(by_default.dithered, 0.9);
      EXPECT_GE(by_default.blurred_psnr, dithered.blurred_psnr - 0.3);
      EXPECT_GT(by_default.blurred_psnr, plain.blurred_psnr + 1);
    }
  }
}

// A dithered logo that does not need the whole budget spends what is left
// on the blurred error: searching that error again changes no pixel.
TEST(MakeLogoTest, BytesLeftOverGoToTheBlurredError) {
  // A disc shading off into a gradient: more colours than the palette
  // holds, and at 4 bits a pixel well within the budget.
  const RgbImage disc = Drawn(96, 64, [](int x, int y) {
    const int d = (x - 48) * (x - 48) + (y - 32) * (y - 32);
    return Rgb{uint8_t(d < 400 ? 200 : 60 + x), uint8_t(40 + y * 2), uint8_t(250 - d / 20)};
  });
  MakeOptions options;
  options.dither = Dither::kAlways;
  options.budget = 12000;
  const MadeLogo made = MakeFittedLogo(disc, "disc", options);
  ASSERT_LT(made.bytes.size(), options.budget * 0.99);
  EXPECT_EQ(BlurredSearch(made.fitted, made.picture, made.palette).passes, 1);
  EXPECT_EQ(ReadWithPillow(made.bytes).indices, Indices(made.picture));
}

// Where the budget binds (the search without one needs more bytes), the
// dithered logo has been searched on the blurred error within its bytes:
// three passes more gain little.
TEST(MakeLogoTest, WhereTheBudgetBindsTheBlurredErrorIsSearchedWithinIt) {
  MakeOptions options;
  options.dither = Dither::kAlways;
  options.budget = 6000;
  const MadeLogo made = MakeFittedLogo(Textured(160, 120), "t", options);
  ASSERT_GT(BlurredSearch(made.fitted, made.picture, made.palette).bytes.size(), options.budget);
  const BlurredLogo again =
      BlurredSearchWithinBytes(made.fitted, {made.picture, made.bytes}, made.palette, {}, options.budget, 3);
  const PillowReading pillow = ReadWithPillow(made.bytes);
  ASSERT_EQ(pillow.indices, Indices(made.picture));
  const double score = BlurredPsnr(made.fitted, Render(made.picture, pillow.palette));
  EXPECT_LT(BlurredPsnr(made.fitted, Render(again.picture, made.palette)), score + 0.3);
}

// Under taskset or a cpuset the pool is as large as the processors this
// process may use, not the machine's.
TEST(MakeLogoTest, ThreadsFollowTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int usable = UsableProcessors();
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(usable, 1);
  EXPECT_EQ(UsableProcessors(), CPU_COUNT(&before));
}

TEST(MakeLogoTest, ErrorsNameTheFileAndTheReason) {
  MakeOptions tiny;
  tiny.budget = 3000;
  const std::string halves = TestPicture("halves.png");
  const std::string missing = TestPicture("missing.png");
  struct Case {
    std::string path;
    MakeOptions options;
    std::string message_start;
  };
  const Case cases[] = {
      {halves, tiny, halves + ": a budget of 3000 bytes is below the smallest logo, 3960 bytes"},
      {missing, MakeOptions{}, "cannot read " + missing + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      MakeLogo(c.path, c.options);
      ADD_FAILURE() << "no error";
    } catch (const MakeError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace kavrin
