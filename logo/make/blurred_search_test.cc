#include "logo/make/blurred_search.h"

#include <gtest/gtest.h>

#include "logo/make/palette_choice.h"
#include "logo/make/quality.h"
#include "rle/rle_decoder.h"
#include "testing/drawn_image.h"

namespace kavrin {
namespace {

// A soft gradient and a disc: never exact in 16 colours.
RgbImage Soft() {
  return Drawn(64, 48, [](int x, int y) {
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

}  // namespace
}  // namespace kavrin
