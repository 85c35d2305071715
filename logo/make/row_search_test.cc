#include "logo/make/row_search.h"

#include <gtest/gtest.h>

#include <random>

namespace kavrin {
namespace {

// The eight-lane code is built apart, for AVX2: a compiler that fused a
// multiply and an add there, or a lane order that broke ties otherwise,
// would search other rows than the four-lane code on the same input.
TEST(RowSearchTest, EightLanesFindTheSameRowsAsFour) {
  if (LaneCount(RowLanes::kWidest) == LaneCount(RowLanes::kFour)) {
    GTEST_SKIP() << "this processor has no lanes wider than four";
  }
  constexpr int kWidth = 640;
  std::mt19937 random(7);
  RowColours colours;
  for (auto& colour : colours.rgb) {
    for (float& channel : colour) channel = float(random() % 256);
  }
  // Rows of smooth ramps (where two choices often cost almost the same)
  // and of noise over a ramp, with channels pushed past both ends so that
  // the clamp has work; a stretch of flat colour in the middle of some.
  constexpr int kRows = 24;
  std::vector<float> target(size_t(kRows) * kWidth * 3);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int i = 0; i < 3; ++i) {
        const float ramp = float((x + 37 * y) * (60 + 40 * i) % (kWidth * 300)) / kWidth - 20.0f;
        target[(size_t(y) * kWidth + x) * 3 + i] =
            y % 2 == 0 ? ramp : ramp + float(random() % 61) - 30.0f;
      }
    }
  }
  std::vector<uint8_t> flat(kWidth, 0);
  for (int x = 300; x < 340; ++x) flat[x] = 1;
  int rows = 0, differ = 0;
  for (double lambda : {0.01, 30.0, 1000.0, 1e5}) {
    for (float carry : {0.0f, 0.3f, 0.7f}) {
      for (int y = 0; y < kRows; ++y) {
        const uint8_t* mask = y % 3 == 0 ? flat.data() : nullptr;
        const float* row = &target[size_t(y) * kWidth * 3];
        const RowCosts costs = CostsFor(lambda);
        const SearchedRow four =
            SearchRow(row, kWidth, colours, costs, carry, mask, RowLanes::kFour);
        const SearchedRow widest =
            SearchRow(row, kWidth, colours, costs, carry, mask, RowLanes::kWidest);
        bool same = widest.indices == four.indices && widest.runs.size() == four.runs.size();
        for (size_t i = 0; same && i < four.runs.size(); ++i) {
          same = widest.runs[i].start == four.runs[i].start &&
                 widest.runs[i].length == four.runs[i].length &&
                 widest.runs[i].absolute == four.runs[i].absolute;
        }
        ++rows, differ += !same;
        EXPECT_TRUE(same) << "row " << y << ", lambda " << lambda << ", carry " << carry;
      }
    }
  }
  EXPECT_EQ(differ, 0) << "of " << rows << " rows";
}

}  // namespace
}  // namespace kavrin
