#include "logo/make/rd_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "logo/make/quality.h"
#include "rle/rle_decoder.h"
#include "testing/drawn_image.h"

namespace kavrin {
namespace {

// A smooth ramp with noise on it: never exact in 16 colours.
RgbImage Photo(int w = 640, int h = 480) {
  std::mt19937 random(3);
  return Drawn(w, h, [&](int x, int y) {
    auto v = [&](int base) { return uint8_t(std::clamp(base + int(random() % 41) - 20, 0, 255)); };
    return Rgb{v(x * 255 / w), v(y * 255 / h), v(128)};
  });
}

void ExpectDecodesToItsPicture(const RdLogo& logo) {
  const DecodedRle decoded = DecodeRle(logo.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.picture, logo.picture);
}

// From the format: each 640-pixel row takes at least 3 encoded runs of 2
// bytes and an end of line; then the headers and the end of the bitmap.
TEST(RdEncoderTest, SmallestLogoIsOneColourARow) {
  EXPECT_EQ(SmallestRleBytes(640, 480), 118 + 480 * (3 * 2 + 2) + 2u);
  EXPECT_EQ(SmallestRleBytes(255, 1), 118 + 2 + 2 + 2u);
  EXPECT_EQ(SmallestRleBytes(256, 2), 118 + 2 * (4 + 2) + 2u);
}

TEST(RdEncoderTest, MeetsEveryBudgetAndDecodesToThePictureItReports) {
  const RgbImage photo = Photo();
  for (bool dither : {false, true}) {
    double last_psnr = 0;
    for (size_t budget : {SmallestRleBytes(640, 480), size_t{8000}, size_t{20000}, kMaxLogoBytes}) {
      SCOPED_TRACE(std::string(dither ? "dithered, " : "plain, ") + std::to_string(budget));
      const RdLogo logo = EncodeWithinBudget(photo, kVgaPalette, {budget, dither, 4});
      EXPECT_LE(logo.bytes.size(), budget);
      ExpectDecodesToItsPicture(logo);
      const double psnr = Psnr(photo, Render(logo.picture, kVgaPalette));
      if (!dither) {
        EXPECT_GE(psnr, last_psnr);
      }
      last_psnr = psnr;
    }
  }
}

// Bytes fall by steps as lambda grows, so one lambda can leave part of the
// budget unspent; with the rows of a try over the budget mixed in, at most
// a few bytes are left.
TEST(RdEncoderTest, FillingTheBudgetLeavesAlmostNoBytesUnspent) {
  const RgbImage photo = Photo();
  for (size_t budget : {size_t{8000}, size_t{20000}, kMaxLogoBytes}) {
    SCOPED_TRACE(budget);
    RdOptions options{budget, false, 4};
    options.fill_budget = true;
    const RdLogo logo = EncodeWithinBudget(photo, kVgaPalette, options);
    EXPECT_LE(logo.bytes.size(), budget);
    EXPECT_GE(logo.bytes.size(), budget - budget / 500);
    ExpectDecodesToItsPicture(logo);
  }
}

TEST(RdEncoderTest, APictureInPaletteColoursComesBackExactlyWhenTheBudgetAllows) {
  const RgbImage drawn = Drawn(640, 480, [](int x, int y) {
    const int i = y < 240 ? (x / 40 + y / 30) % 16 : ((x + y) % 2 ? 15 : (x * 7 / 640) + 1);
    return kVgaPalette[i];
  });
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
    const RdLogo logo = EncodeWithinBudget(drawn, kVgaPalette, {kMaxLogoBytes, dither, 4});
    EXPECT_TRUE(std::isinf(Psnr(drawn, Render(logo.picture, kVgaPalette))));
    ExpectDecodesToItsPicture(logo);
  }
}

TEST(RdEncoderTest, OddSizesAndFewRowsWork) {
  for (const auto& [w, h] : {std::pair{333, 7}, std::pair{1, 1}, std::pair{5, 480}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const RgbImage photo = Photo(w, h);
    for (bool dither : {false, true}) {
      const size_t budget = SmallestRleBytes(w, h) + size_t(w) * h / 4;
      const RdLogo logo = EncodeWithinBudget(photo, kVgaPalette, {budget, dither, 3});
      EXPECT_LE(logo.bytes.size(), budget);
      ExpectDecodesToItsPicture(logo);
    }
  }
}

// Going on from a search that fits with bytes to spare: a lower lambda
// spends them on less error; from one that already meets the budget,
// nothing is searched again.
TEST(RdEncoderTest, GoingOnFromAFittingSearchSpendsWhatItLeft) {
  const RgbImage photo = Photo(160, 120);
  const size_t budget = 3000;
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
    const RdOptions options{budget, dither, 2};
    const RdLogo coarse = EncodeAtLambda(photo, kVgaPalette, 1e5, options);
    ASSERT_LT(coarse.bytes.size(), budget * 0.9);
    const RdLogo finer = EncodeBelow(photo, kVgaPalette, options, coarse);
    EXPECT_LE(finer.bytes.size(), budget);
    EXPECT_GE(finer.bytes.size(), budget * 0.9);
    EXPECT_LT(finer.lambda, coarse.lambda);
    EXPECT_GT(finer.passes, 0);
    ExpectDecodesToItsPicture(finer);
    EXPECT_GT(Psnr(photo, Render(finer.picture, kVgaPalette)),
              Psnr(photo, Render(coarse.picture, kVgaPalette)));

    // No lambda at or below one known to go over the budget is tried: with
    // one just below the fitting search's, nothing is left in between.
    RdLogo bracketed = coarse;
    bracketed.over = coarse.lambda / 1.01;
    const RdLogo kept = EncodeBelow(photo, kVgaPalette, options, bracketed);
    EXPECT_EQ(kept.passes, 0);
    EXPECT_EQ(kept.bytes, coarse.bytes);

    // A budget of exactly the bytes of a search: that search meets it.
    const RdLogo met = EncodeAtLambda(photo, kVgaPalette, 300, options);
    const RdOptions exact{met.bytes.size(), dither, 2};
    const RdLogo again = EncodeBelow(photo, kVgaPalette, exact, met);
    EXPECT_EQ(again.passes, 0);
    EXPECT_EQ(again.bytes, met.bytes);
  }
}

// Rows are searched on several threads; the result must not depend on it.
TEST(RdEncoderTest, ThreadsDoNotChangeTheResult) {
  const RgbImage photo = Photo();
  for (bool dither : {false, true}) {
    const RdLogo one = EncodeAtLambda(photo, kVgaPalette, 2000, {kMaxLogoBytes, dither, 1});
    const RdLogo many = EncodeAtLambda(photo, kVgaPalette, 2000, {kMaxLogoBytes, dither, 7});
    EXPECT_EQ(one.bytes, many.bytes) << (dither ? "dithered" : "plain");
  }
}

}  // namespace
}  // namespace kavrin
