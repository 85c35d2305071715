#include "archive/cp437.h"

#include <gtest/gtest.h>

#include "archive/test_support.h"

namespace kavrin {
namespace {

// Python's own code page 437 codec decides what each upper byte is.
TEST(Utf8ToCp437, GivesBackEveryUpperByteFromPythonsCodec) {
  const TempFolder folder;
  const testing::Run run = testing::Python(
      folder.path(),
      "import sys\nsys.stdout.buffer.write(bytes(range(128, 256)).decode('cp437').encode())\n");
  ASSERT_EQ(run.status, 0) << run.err;
  Text expected;
  for (int b = 128; b < 256; ++b) expected += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp437(run.out), expected);
}

TEST(Utf8ToCp437, MarksWhatTheCodePageCannotHold) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"SUNSET.RLE", "SUNSET.RLE"},
      {"\xE2\x82\xAC.RLE", "?.RLE"},  // the euro sign is not in the code page
      {"\xF0\x9F\x98\x80", "?"},      // nor are characters beyond the BMP
      {"A\xC3", "A?"},                // a sequence cut short
      {"\xC0\xAF", "??"},             // an overlong '/' must not become one
      {"\xED\xA0\x80", "???"},        // a surrogate
      {"\x82X", "?X"},                // a stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace kavrin
