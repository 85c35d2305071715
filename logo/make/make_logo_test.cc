#include "logo/make/make_logo.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>

#include "logo/make/parallel.h"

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
  vga_cover.dither = false;
  MakeOptions small_budget;
  small_budget.budget = 9000;
  MakeOptions plain;
  plain.dither = false;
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
  for (const bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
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
