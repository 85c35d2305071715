/*
 * Checks the builder and the recogniser against fixed names, then the one against the other.
 */
#include "dos/temporary_name.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(TemporaryNameTest, FiveHexDigitsOfTheNumber) {
  EXPECT_EQ(TemporaryName(0x1A2B3), "~KV1A2B3.TMP");
  EXPECT_EQ(TemporaryName(0), "~KV00000.TMP");
  // Only the low 20 bits count: 0xFFF1A2B3 loses its leading FFF.
  EXPECT_EQ(TemporaryName(0xFFF1A2B3), "~KV1A2B3.TMP");
}

TEST(TemporaryNameTest, TellsTheWritersNamesFromOthers) {
  // "~KV 1A2B.TMP" has the right length, head and tail, so only the digit check refuses it.
  const struct { const char* name; bool temporary; } cases[] = {
      {"~KV1A2B3.TMP", true},  {"~kv1a2b3.tmp", true},  {"~KV00000.TMP", true},
      {"~KV12345.RLE", false}, {"~KV1234.TMP", false},  {"~KV123456.TMP", false},
      {"~KV1G2B3.TMP", false}, {"KV1A2B3.TMP", false},  {"~KV1A2B3.TMP~", false},
      {"~KV1A2B3", false},     {"~KV1A2B3.TM", false},  {"", false},
      {"~KV 1A2B.TMP", false}, {"X~KV1A2B3.TMP", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

TEST(TemporaryNameTest, EveryNameTheWriterGivesIsOneOfItsOwn) {
  // 0xFFFFF is the largest number five digits hold, and 0x100000 the first that wraps round to
  // 00000.
  for (uint32_t n : {0u, 9u, 0xAu, 0xFFFFFu, 0x100000u, 0xDEADBEEFu})
    EXPECT_TRUE(IsTemporaryName(TemporaryName(n))) << n;
}

}  // namespace
}  // namespace kavrin
