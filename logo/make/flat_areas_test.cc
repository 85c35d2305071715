#include "logo/make/flat_areas.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/drawn_image.h"

namespace kavrin {
namespace {

// Flat colour with its anti-aliased edges is told from what changes every
// few pixels, even by one step of 8 bits.
TEST(FlatAreasTest, FlatColourAndItsEdgesAgainstGradientsAndTexture) {
  struct Case {
    const char* name;
    std::function<Rgb(int, int)> colour;
    double least, most;  // the share marked
  };
  const Case cases[] = {
      {"a disc with a blended rim on a flat ground",
       [](int x, int y) {
         const int d = (x - 80) * (x - 80) + (y - 60) * (y - 60);
         return d < 1600 ? Rgb{200, 30, 30} : d < 1700 ? Rgb{120, 60, 90} : Rgb{250, 250, 240};
       },
       1, 1},
      {"pixel art: 4x4 blocks of many colours",
       [](int x, int y) {
         return Rgb{uint8_t(x / 4 * 37), uint8_t(y / 4 * 53), uint8_t((x / 4 + y / 4) * 11)};
       },
       1, 1},
      {"an 8-bit gradient across and down",
       [](int x, int y) {
         return Rgb{uint8_t(x * 255 / 639), uint8_t(y * 255 / 479), uint8_t(255 - (x + y) / 4)};
       },
       0, 0},
      {"texture", [](int x, int y) { return Rgb{uint8_t(x * 31 ^ y * 17), uint8_t(x * y), 9}; }, 0,
       0},
      // The flat half but what lies near the slope.
      {"flat left half, gradient right", [](int x, int y) {
         return x < 80 ? Rgb{10, 20, 30} : Rgb{uint8_t(x), uint8_t(y * 2), uint8_t(x + y)};
       },
       64.0 / 160, 80.0 / 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> flat = FlatAreas(Drawn(160, 120, c.colour));
    ASSERT_EQ(flat.size(), 160u * 120u);
    EXPECT_GE(FlatShare(flat), c.least);
    EXPECT_LE(FlatShare(flat), c.most);
  }
}

}  // namespace
}  // namespace kavrin
