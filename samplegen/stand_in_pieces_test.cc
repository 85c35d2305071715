#include "samplegen/stand_in_pieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kavrin {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// What the loader relies on to find the picture; what DOS makes of the
// pieces is for the test that runs them in DOSBox.
TEST(StandInPiecesTest, LogoRoutineStartsWithItsSignatureLengthAndEntries) {
  const std::vector<uint8_t> routine = StandInLogoRoutine();
  ASSERT_GE(routine.size(), 14u);
  EXPECT_EQ(AsText(routine).substr(0, 6), "KVLOGO");
  EXPECT_EQ(routine[6] | routine[7] << 8, static_cast<int>(routine.size()));
  // Two near jumps that land inside the routine.
  for (size_t entry : {8u, 11u}) {
    SCOPED_TRACE(entry);
    ASSERT_EQ(routine[entry], 0xE9);
    const int target = static_cast<int>(entry) + 3 +
                       static_cast<int16_t>(routine[entry + 1] | routine[entry + 2] << 8);
    EXPECT_GE(target, 14);
    EXPECT_LT(target, static_cast<int>(routine.size()));
  }
}

TEST(StandInPiecesTest, BothPiecesSayTheyAreNotWindows) {
  EXPECT_NE(AsText(StandInLoader()).find("Kavrin stand-in loader - not Windows\r\n$"),
            std::string::npos);
  EXPECT_NE(AsText(StandInLogoRoutine()).find("Kavrin stand-in logo routine - not Windows."),
            std::string::npos);
}

}  // namespace
}  // namespace kavrin
