#include "logo/make/palette_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "logo/make/fit_image.h"
#include "logo/make/quality.h"
#include "testing/picture_fixtures.h"

namespace kavrin {
namespace {

TEST(PaletteChoiceTest, AutoKeepsEachColourOfAFewColourPictureExactly) {
  const RgbImage four = LoadFitted(TestPicture("four.png"), Fit::kStretch, {0, 0, 0});
  const Palette palette = ChoosePalette(four, PaletteChoice::kAuto);
  for (const Rgb colour : {Rgb{250, 250, 250}, Rgb{200, 30, 30}, Rgb{20, 40, 160}, Rgb{30, 140, 60}}) {
    EXPECT_NE(std::find(palette.begin(), palette.end(), colour), palette.end())
        << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
  }
}

TEST(PaletteChoiceTest, VgaIsTheStandardSixteen) {
  const Palette vga = ChoosePalette(RgbImage(4, 4), PaletteChoice::kVga);
  EXPECT_EQ(vga[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(vga[6], (Rgb{0xAA, 0x55, 0}));
  EXPECT_EQ(vga[9], (Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(vga[15], (Rgb{0xFF, 0xFF, 0xFF}));
}

// Two clusters around (10, 10, 10) and (200, 100, 50); a palette that
// starts off them moves onto their means.
TEST(PaletteChoiceTest, RefiningMovesColoursToThePixelsTheyDraw) {
  RgbImage image(4, 2);
  const uint8_t samples[8][3] = {{8, 10, 12}, {12, 10, 8}, {10, 8, 10}, {10, 12, 10},
                                 {190, 100, 50}, {210, 100, 50}, {200, 90, 40}, {200, 110, 60}};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) image.rgb[3 * i + c] = samples[i][c];
  }
  Palette start{};
  start[0] = {0, 0, 0};
  start[1] = {255, 128, 0};
  start[2] = {0, 0, 255};  // nearest to no pixel: left as it is
  for (int i = 3; i < 16; ++i) start[i] = {0, 255, uint8_t(i)};
  const Picture nearest = NearestColours(image, start);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(nearest.At(i % 4, i / 4), i < 4 ? 0 : 1) << i;
  const Palette refined = RefineForNearest(image, start, 3);
  EXPECT_EQ(refined[0], (Rgb{10, 10, 10}));
  EXPECT_EQ(refined[1], (Rgb{200, 100, 50}));
  EXPECT_EQ(refined[2], (Rgb{0, 0, 255}));
  EXPECT_EQ(AverageOver(image, nearest, start), refined);
  // Rows shared among threads, one row each and more threads than rows.
  for (const int threads : {2, 5}) EXPECT_EQ(RefineForNearest(image, start, 3, threads), refined);
}

// On a picture whose rows draw different clusters, every row counts once
// however the rows are shared: the means of the whole picture.
TEST(PaletteChoiceTest, RefiningOnThreadsCountsEveryRowOnce) {
  RgbImage image(3, 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = image.At(x, y);
      // Rows 0-3 near black (grey levels 0 to 9), rows 4-6 near white.
      const int level = y < 4 ? y * 3 + x : 240 + (y - 4) * 3 + x;
      p[0] = p[1] = p[2] = uint8_t(level);
    }
  }
  Palette start{};
  start[0] = {0, 0, 0};
  for (int i = 1; i < 16; ++i) start[i] = {255, 255, 255};
  for (const int threads : {1, 2, 3, 4, 7, 16}) {
    SCOPED_TRACE(threads);
    const Palette refined = RefineForNearest(image, start, 1, threads);
    // Means 66 / 12 = 5.5, rounded to 6, and 2196 / 9 = 244.
    EXPECT_EQ(refined[0], (Rgb{6, 6, 6}));
    EXPECT_EQ(refined[1], (Rgb{244, 244, 244}));
  }
}

// Blurred, a checkerboard of two colours is their mean; over a plain
// ground the fitted pair must average to the ground. Nothing constrains
// their difference but the pull towards the colours as they were.
TEST(PaletteChoiceTest, FittingForBlurredMakesADitherAverageToItsGround) {
  RgbImage ground(32, 32);
  Picture checkers(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = ground.At(x, y);
      p[0] = 100, p[1] = 60, p[2] = 20;
      checkers.Set(x, y, (x + y) % 2);
    }
  }
  Palette start{};
  start[1] = {100, 100, 100};
  start[5] = {1, 2, 3};  // draws no pixel: left as it is
  const Palette fitted = FitForBlurred(ground, checkers, start);
  EXPECT_NEAR((fitted[0].r + fitted[1].r) / 2.0, 100, 1);
  EXPECT_NEAR((fitted[0].g + fitted[1].g) / 2.0, 60, 1);
  EXPECT_NEAR((fitted[0].b + fitted[1].b) / 2.0, 20, 1);
  EXPECT_EQ(fitted[5], (Rgb{1, 2, 3}));
}

// The fitted colours are the least-squares answer for the blurred error,
// so no other colours for the same pixels come closer once blurred: not
// the pixels' means, not the colours the picture was drawn in.
TEST(PaletteChoiceTest, FittingForBlurredBeatsEveryOtherColouringOfThePixels) {
  RgbImage image(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = image.At(x, y);
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t((x * y + 7 * x) % 256);
    }
  }
  // Drawn as a crude dither: nearest colour after a fixed pattern of offsets.
  RgbImage shifted = image;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int offset = ((x % 2) * 2 + (y % 2)) * 16 - 24;
      for (int c = 0; c < 3; ++c) {
        shifted.At(x, y)[c] = uint8_t(std::clamp(image.At(x, y)[c] + offset, 0, 255));
      }
    }
  }
  const Palette drawn_in = kVgaPalette;
  const Picture picture = NearestColours(shifted, drawn_in);
  const Palette colours = FitForBlurred(image, picture, drawn_in);
  const double fitted = BlurredPsnr(image, Render(picture, colours));
  EXPECT_GT(fitted, BlurredPsnr(image, Render(picture, drawn_in)));
  EXPECT_GE(fitted, BlurredPsnr(image, Render(picture, AverageOver(image, picture, drawn_in))));
  // Threads share the planes and the equations; the colours stay the same.
  for (const int threads : {2, 5, 19, 32}) {
    EXPECT_EQ(FitForBlurred(image, picture, drawn_in, threads), colours) << threads;
  }
}

}  // namespace
}  // namespace kavrin
