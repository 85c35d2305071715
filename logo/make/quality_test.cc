#include "logo/make/quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kavrin {
namespace {

RgbImage Draw(int w, int h, const std::function<uint8_t(int, int, int)>& sample) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) image.At(x, y)[c] = sample(x, y, c);
    }
  }
  return image;
}

// Expected values from the definitions: PSNR = 10 log10(255^2 / MSE).
TEST(QualityTest, PsnrFollowsTheMeanSquaredError) {
  const RgbImage grey = Draw(64, 48, [](int, int, int) { return uint8_t{100}; });
  const RgbImage one_off = Draw(64, 48, [](int, int, int) { return uint8_t{101}; });
  const RgbImage red_off = Draw(64, 48, [](int, int, int c) { return uint8_t(c == 0 ? 110 : 100); });
  EXPECT_TRUE(std::isinf(Psnr(grey, grey)));
  EXPECT_NEAR(Psnr(grey, one_off), 20 * std::log10(255.0), 1e-9);                  // 48.13
  EXPECT_NEAR(Psnr(grey, red_off), 10 * std::log10(255.0 * 255.0 / (100.0 / 3)), 1e-9);  // 32.89
}

TEST(QualityTest, SsimIsOneForTheSamePictureAndFallsWithStructure) {
  const RgbImage texture = Draw(64, 48, [](int x, int y, int) { return uint8_t((x * 7 + y * 13) % 256); });
  const RgbImage inverse = Draw(64, 48, [](int x, int y, int) { return uint8_t(255 - (x * 7 + y * 13) % 256); });
  const RgbImage brighter = Draw(64, 48, [](int x, int y, int) { return uint8_t(std::min(255, (x * 7 + y * 13) % 256 + 4)); });
  EXPECT_NEAR(Ssim(texture, texture), 1.0, 1e-12);
  EXPECT_LT(Ssim(texture, inverse), 0.0);
  EXPECT_GT(Ssim(texture, brighter), 0.95);
  EXPECT_LT(Ssim(texture, brighter), 1.0);
}

// A fine checkerboard of 0 and 254 is far from flat 127 pixel by pixel but
// nearly the same once blurred.
TEST(QualityTest, BlurredPsnrForgivesDetailTooFineToSee) {
  const RgbImage checks = Draw(64, 48, [](int x, int y, int) { return uint8_t((x + y) % 2 ? 254 : 0); });
  const RgbImage flat = Draw(64, 48, [](int, int, int) { return uint8_t{127}; });
  EXPECT_NEAR(Psnr(checks, flat), 20 * std::log10(255.0 / 127), 1e-9);  // 6.06
  EXPECT_GT(BlurredPsnr(checks, flat), 30);
  const RgbImage left = Draw(64, 48, [](int x, int, int) { return uint8_t(x < 32 ? 0 : 254); });
  EXPECT_LT(BlurredPsnr(left, flat), 10);
}

// Blurring a flat picture leaves it as it is, so with one channel off the
// blurred PSNR is the plain one (10 log10(255^2 / (100 / 3)) = 32.89),
// however many threads share the blurring; SSIM does not move with them.
TEST(QualityTest, ThreadsShareTheBlurringWithoutChangingTheFigures) {
  const RgbImage grey = Draw(64, 48, [](int, int, int) { return uint8_t{100}; });
  const RgbImage red_off = Draw(64, 48, [](int, int, int c) { return uint8_t(c == 0 ? 110 : 100); });
  const RgbImage texture = Draw(64, 48, [](int x, int y, int c) { return uint8_t((x * 7 + y * 13 + c * 50) % 256); });
  const RgbImage brighter = Draw(64, 48, [](int x, int y, int c) { return uint8_t(std::min(255, (x * 7 + y * 13 + c * 50) % 256 + 4)); });
  const double ssim = Ssim(texture, brighter), blurred = BlurredPsnr(texture, brighter);
  for (const int threads : {2, 3, 6, 16}) {
    SCOPED_TRACE(threads);
    EXPECT_NEAR(BlurredPsnr(grey, red_off, threads), 10 * std::log10(255.0 * 255.0 / (100.0 / 3)), 1e-9);
    EXPECT_EQ(BlurredPsnr(texture, brighter, threads), blurred);
    EXPECT_EQ(Ssim(texture, brighter, threads), ssim);
  }
}

}  // namespace
}  // namespace kavrin
