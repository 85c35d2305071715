#include "samplegen/stand_in_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace kavrin {
namespace {

// Reads the loader as an 8086 would: the fixed opcodes, then the string
// that DS:DX points at once DOS has loaded the file at offset 100h.
TEST(StandInPiecesTest, LoaderPrintsItsMarkAndExits) {
  const std::vector<uint8_t> com = StandInLoader();
  ASSERT_GE(com.size(), 12u);
  const std::vector<uint8_t> opcodes = {com[0], com[1], com[2], com[5], com[6],
                                        com[7], com[8], com[9], com[10], com[11]};
  EXPECT_EQ(opcodes, (std::vector<uint8_t>{0xB4, 0x09, 0xBA, 0xCD, 0x21,  //
                                           0xB8, 0x00, 0x4C, 0xCD, 0x21}));
  const size_t message = (com[3] | com[4] << 8) - 0x100;
  ASSERT_LT(message, com.size());
  const std::string rest(com.begin() + message, com.end());
  const size_t dollar = rest.find('$');
  ASSERT_NE(dollar, std::string::npos);
  EXPECT_EQ(rest.substr(0, dollar), "Kavrin stand-in loader - not Windows\r\n");
}

TEST(StandInPiecesTest, LogoRoutineIsMarkedText) {
  const std::vector<uint8_t> bytes = StandInLogoRoutine();
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("Kavrin stand-in logo routine - not Windows", 0), 0u);
}

}  // namespace
}  // namespace kavrin
