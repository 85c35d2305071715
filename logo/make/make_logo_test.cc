#include "logo/make/make_logo.h"

#include <gtest/gtest.h>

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
