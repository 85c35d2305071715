#include "rle/rle_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavrin {
namespace {

using Bytes = std::vector<uint8_t>;

// A file of the given size whose runs are `data`, laid out by hand from the
// bitmap format (16-entry palette, declared data size `declared`, or the
// real one when negative).
Bytes FileWithRuns(int width, int height, const Bytes& data, long declared = -1) {
  Bytes file(118, 0);
  auto put = [&](size_t at, int size, uint32_t value) {
    for (int i = 0; i < size; ++i) file[at + i] = (value >> (8 * i)) & 0xFF;
  };
  file[0] = 'B', file[1] = 'M';
  put(2, 4, 118 + data.size());
  put(10, 4, 118);
  put(14, 4, 40);
  put(18, 4, width);
  put(22, 4, height);
  put(26, 2, 1);
  put(28, 2, 4);
  put(30, 4, 2);
  put(34, 4, declared < 0 ? data.size() : declared);
  for (int i = 0; i < 16; ++i) put(54 + 4 * i, 4, 0x111111 * i);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Rows top first, one hex digit a pixel.
std::string Pixels(const Picture& picture) {
  std::string out;
  for (int y = 0; y < picture.height(); ++y) {
    if (y > 0) out += '/';
    for (uint8_t p : picture.Row(y)) out += "0123456789abcdef"[p];
  }
  return out;
}

TEST(RleDecoderTest, DecodesEveryKindOfCode) {
  struct Case {
    const char* name;
    int width, height;
    Bytes data;
    const char* pixels;
  };
  const Case cases[] = {
      {"encoded runs alternate the nibbles", 5, 1, {5, 0x12, 0, 0, 0, 1}, "12121"},
      {"one-pixel run takes the high nibble", 2, 1, {1, 0x9A, 1, 0xBC, 0, 1}, "9b"},
      {"rows are stored bottom-up", 2, 2, {2, 0x11, 0, 0, 2, 0x22, 0, 0, 0, 1}, "22/11"},
      {"absolute run of four", 4, 1, {0, 4, 0x12, 0x34, 0, 1}, "1234"},
      {"absolute run padded to a word", 6, 1, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}, "123456"},
      {"odd absolute run of three", 3, 1, {0, 3, 0xAB, 0xC0, 0, 1}, "abc"},
      {"odd absolute run of five", 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, "12345"},
      {"move skips pixels as colour 0", 4, 2, {1, 0x77, 0, 2, 2, 1, 1, 0x55, 0, 1},
       "0005/7000"},
      {"end of bitmap leaves the rest 0", 2, 2, {2, 0x33, 0, 1}, "00/33"},
      {"end of bitmap right after a row", 2, 1, {2, 0x33, 0, 1}, "33"},
      {"zero padding after the end", 2, 1, {2, 0x33, 0, 0, 0, 1, 0, 0}, "33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = FileWithRuns(c.width, c.height, c.data);
    EXPECT_EQ(RleFault(file), "");
    const DecodedRle decoded = DecodeRle(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(Pixels(decoded.picture), c.pixels);
    EXPECT_EQ(decoded.header.palette[3], (Rgb{0x33, 0x33, 0x33}));
  }
}

TEST(RleDecoderTest, AStreamThatDoesNotEndCleanlyIsAnErrorWithItsPlace) {
  struct Case {
    const char* name;
    int width, height;
    Bytes data;
    long declared;
    const char* error;
  };
  const Case cases[] = {
      {"no end of bitmap", 2, 1, {2, 0x11, 0, 0}, -1,
       "at byte 122: the picture data ends before the end-of-bitmap code"},
      {"a byte short of a code", 2, 1, {2, 0x11, 0}, -1,
       "at byte 120: the picture data ends before the end-of-bitmap code"},
      {"run past the row", 4, 1, {5, 0x11, 0, 1}, -1, "at byte 118: a run past the end of a row"},
      {"absolute run past the row", 2, 1, {0, 4, 0x12, 0x34, 0, 1}, -1,
       "at byte 118: a run past the end of a row"},
      {"run past the last row", 1, 1, {1, 0x11, 0, 0, 1, 0x11, 0, 1}, -1,
       "at byte 122: a run past the last row"},
      {"absolute run cut off", 8, 1, {0, 8, 0x12, 0x34}, -1,
       "at byte 118: an absolute run cut off by the end of the data"},
      {"move cut off", 8, 2, {0, 2, 1}, -1, "at byte 118: a move cut off by the end of the data"},
      {"move out of the picture", 4, 2, {0, 2, 5, 0, 0, 1}, -1,
       "at byte 118: a move out of the picture"},
      {"end of line past the last row", 1, 1, {0, 0, 0, 0, 0, 1}, -1,
       "at byte 120: an end of line past the last row"},
      {"data after the end", 2, 1, {2, 0x11, 0, 1, 2, 0x11}, -1,
       "at byte 120: data after the end-of-bitmap code"},
      {"declared size past the file", 2, 1, {2, 0x11, 0, 1}, 400,
       "truncated: the header declares 400 bytes of picture data from byte 118, the file has 122"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = FileWithRuns(c.width, c.height, c.data, c.declared);
    const DecodedRle decoded = DecodeRle(file);
    EXPECT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error, c.error);
    EXPECT_EQ(RleFault(file), c.error);
  }
}

TEST(RleDecoderTest, DeclaredSizeZeroReadsToTheEndOfTheFile) {
  const DecodedRle decoded = DecodeRle(FileWithRuns(2, 1, {2, 0x45, 0, 1}, 0));
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(Pixels(decoded.picture), "45");
}

// Only the pixels a run paints count: the low nibble of a one-pixel run
// and the nibble that pads an odd absolute run are never colours.
TEST(RleDecoderTest, AColourPastAShortPaletteIsAnError) {
  const struct {
    const char* name;
    Bytes data;
    const char* error;  // "" when the picture is whole
  } cases[] = {
      {"second colour of a run", {2, 0x14, 0, 1}, "at byte 118: colour 4 outside the palette of 4"},
      {"first colour of a run", {2, 0x41, 0, 1}, "at byte 118: colour 4 outside the palette of 4"},
      {"unused low nibble of a one-pixel run", {1, 0x1F, 1, 0x2F, 0, 1}, ""},
      {"after a good run", {1, 0x10, 1, 0x70, 0, 1}, "at byte 120: colour 7 outside the palette of 4"},
      {"absolute run", {0, 3, 0x12, 0x50, 0, 1}, "at byte 118: colour 5 outside the palette of 4"},
      {"padding nibble of an odd absolute run", {0, 3, 0x12, 0x3F, 0, 1}, ""},
  };
  for (const auto& c : cases) {
    Bytes file = FileWithRuns(c.data[0] == 0 ? 3 : 2, 1, c.data);
    file[46] = 4;  // four colours used; the data offset still skips 16 entries
    const DecodedRle decoded = DecodeRle(file);
    EXPECT_EQ(decoded.error, c.error) << c.name;
    EXPECT_EQ(RleFault(file), decoded.error) << c.name;
  }
}

TEST(RleDecoderTest, HeaderProblemsAreReportedAsTheyAre) {
  Bytes file = FileWithRuns(2, 1, {2, 0x14, 0, 1});
  file[28] = 8;
  EXPECT_EQ(DecodeRle(file).error, "8 bits per pixel, not 4");
}

}  // namespace
}  // namespace kavrin
