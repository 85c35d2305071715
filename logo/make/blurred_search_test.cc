#include "logo/make/blurred_search.h"

#include <gtest/gtest.h>

#include "logo/make/palette_choice.h"
#include "logo/make/quality.h"
#include "logo/make/rd_encoder.h"
#include "rle/rle_decoder.h"
#include "rle/rle_encoder.h"
#include "testing/drawn_image.h"
#include "testing/picture_fixtures.h"

namespace kavrin {
namespace {

// A soft gradient and a disc: never exact in 16 colours.
RgbImage Soft(int height = 48) {
  return Drawn(64, height, [](int x, int y) {
    const bool disc = (x - 40) * (x - 40) + (y - 20) * (y - 20) < 120;
    return Rgb{uint8_t(40 + x * 3), uint8_t(disc ? 220 : 30 + y * 4), uint8_t(200 - x - y)};
  });
}

// Given the passes it needs, the search ends where no single pixel's
// colour lowers the blurred error
// (away from the edges, where BlurredPsnr repeats the edge pixels and the
// search does not), from a start that is far from it; its file is the
// picture, and the pixels it must keep stay as they were.
TEST(BlurredSearchTest, EndsWhereNoPixelsColourLowersTheBlurredError) {
  const RgbImage target = Soft();
  const Palette palette = ChoosePalette(target, PaletteChoice::kVga);
  const Picture start = NearestColours(target, palette);
  std::vector<uint8_t> kept(size_t(64) * 48, 0);
  for (int x = 0; x < 64; ++x) kept[x] = 1;  // the top row
  const BlurredLogo searched = BlurredSearch(target, start, palette, kept, 100);
  const double score = BlurredPsnr(target, Render(searched.picture, palette));
  EXPECT_LT(searched.passes, 100);
  EXPECT_GT(score, BlurredPsnr(target, Render(start, palette)) + 1);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(searched.picture.Row(0)[x], start.Row(0)[x]);
  for (int y = 12; y < 36; y += 3) {
    for (int x = 12; x < 52; x += 3) {
      Picture moved = searched.picture;
      for (int c = 0; c < kPaletteColours; ++c) {
        moved.Row(y)[x] = uint8_t(c);
        EXPECT_LE(BlurredPsnr(target, Render(moved, palette)), score + 1e-6) << x << "," << y;
      }
    }
  }
  const Picture decoded = DecodeRle(searched.bytes).picture;
  for (int y = 0; y < 48; ++y) {
    EXPECT_TRUE(std::equal(decoded.Row(y).begin(), decoded.Row(y).end(),
                           searched.picture.Row(y).begin()));
  }
}

// Where the budget binds: from the dithered row search's logo, the search
// keeps the file within the budget, also when not a byte is left beyond
// the picture's fewest; its file is what Pillow reads as the picture it
// searched, which is closer to the target through the blur; the same on
// any number of threads, with the pixels it must keep as they were.
TEST(BlurredSearchTest, WithinBytesLowersTheBlurredErrorWithinTheBudget) {
  const RgbImage target = Soft(100);  // five bands of rows
  const Palette palette = ChoosePalette(target, PaletteChoice::kVga);
  RdOptions rd;
  rd.dither = true;
  rd.budget = 1500;
  const RdLogo start = EncodeWithinBudget(target, palette, rd);
  ASSERT_GT(start.lambda, 1);  // the budget binds
  const size_t fewest = EncodeRle(start.picture, palette).size();
  ASSERT_LT(fewest, rd.budget - 8);
  std::vector<uint8_t> kept(size_t(64) * 100, 0);
  for (int y = 30; y < 60; ++y) std::fill_n(kept.begin() + y * 64, 16, 1);
  const double before = BlurredPsnr(target, Render(start.picture, palette));
  // From the row search's own runs, and from each row in its fewest bytes
  // with not a byte more to spend.
  const std::pair<BlurredLogo, size_t> starts[] = {{{start.picture, start.bytes}, rd.budget},
                                                   {{start.picture, {}}, fewest}};
  for (const auto& [from, budget] : starts) {
    SCOPED_TRACE(budget);
    const BlurredLogo searched = BlurredSearchWithinBytes(target, from, palette, kept, budget, 4);
    EXPECT_EQ(BlurredSearchWithinBytes(target, from, palette, kept, budget, 4, 3).bytes,
              searched.bytes);
    EXPECT_LE(searched.bytes.size(), budget);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (kept[size_t(y) * 64 + x]) {
          EXPECT_EQ(searched.picture.Row(y)[x], start.picture.Row(y)[x]) << x << "," << y;
        }
      }
    }
    const PillowReading pillow = ReadWithPillow(searched.bytes);
    ASSERT_EQ(pillow.indices, Indices(searched.picture));
    EXPECT_EQ(pillow.palette, palette);
    EXPECT_GT(BlurredPsnr(target, Render(searched.picture, pillow.palette)), before + 0.5);
  }
}

}  // namespace
}  // namespace kavrin
