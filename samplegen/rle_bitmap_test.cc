#include "samplegen/rle_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "samplegen/pictures.h"

namespace kavrin {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le(const Bytes& file, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | file.at(at + i);
  return value;
}

// A decoder written from the format alone: encoded runs alternate the two
// nibbles of their colour byte; escape 0 ends a line, 1 the bitmap, 2 moves
// by (dx, dy); 3 to 255 start an absolute run padded to a whole word. Rows
// run bottom-up. Every pixel must be painted exactly once.
struct Decoded {
  int width = 0;
  int height = 0;
  Bytes pixels;  // top row first
  std::string error;
};

Decoded Decode(const Bytes& file) {
  Decoded out;
  out.width = static_cast<int>(Le(file, 18, 4));
  out.height = static_cast<int>(Le(file, 22, 4));
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0xFF);
  size_t pos = Le(file, 10, 4);
  const size_t end = pos + Le(file, 34, 4);
  if (end > file.size()) {
    out.error = "data past the file";
    return out;
  }
  int x = 0, y = 0;
  auto paint = [&](uint8_t colour) {
    if (x >= out.width || y >= out.height) {
      out.error = "pixel outside";
      return false;
    }
    uint8_t& pixel = out.pixels[static_cast<size_t>(out.height - 1 - y) * out.width + x++];
    if (pixel != 0xFF) out.error = "pixel painted twice";
    pixel = colour;
    return out.error.empty();
  };
  while (pos + 2 <= end) {
    const uint8_t count = file[pos], second = file[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) {
        if (!paint(i % 2 == 0 ? second >> 4 : second & 15)) return out;
      }
    } else if (second == 0) {
      x = 0, ++y;
    } else if (second == 1) {
      if (pos != end) out.error = "bytes after the end of the bitmap";
      for (uint8_t p : out.pixels) {
        if (p == 0xFF && out.error.empty()) out.error = "pixel left unpainted";
      }
      return out;
    } else if (second == 2) {
      if (pos + 2 > end) break;
      x += file[pos], y += file[pos + 1];
      pos += 2;
    } else {
      const size_t bytes = (second + 1) / 2;
      if (pos + bytes > end) break;
      for (int i = 0; i < second; ++i) {
        const uint8_t b = file[pos + i / 2];
        if (!paint(i % 2 == 0 ? b >> 4 : b & 15)) return out;
      }
      pos += bytes + bytes % 2;
    }
  }
  out.error = "no end of bitmap";
  return out;
}

void ExpectDecodesTo(const Bytes& file, int width, int height,
                     const std::function<uint8_t(int, int)>& pixel) {
  const Decoded decoded = Decode(file);
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.width, width);
  ASSERT_EQ(decoded.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(decoded.pixels[static_cast<size_t>(y) * width + x], pixel(x, y))
          << "at (" << x << ", " << y << ")";
    }
  }
}

TEST(RleBitmapTest, HeadersDescribeA16ColourRle4Bitmap) {
  const Bytes file = EncodeRle4(Picture(kLogoWidth, kLogoHeight, 3));
  ASSERT_GT(file.size(), 118u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  struct Field { const char* name; size_t at; int size; uint32_t value; };
  const Field fields[] = {
      {"bfSize", 2, 4, static_cast<uint32_t>(file.size())},
      {"bfReserved", 6, 4, 0},
      {"bfOffBits", 10, 4, 14 + 40 + 64},
      {"biSize", 14, 4, 40},
      {"biWidth", 18, 4, 640},
      {"biHeight", 22, 4, 480},
      {"biPlanes", 26, 2, 1},
      {"biBitCount", 28, 2, 4},
      {"biCompression", 30, 4, 2},
      {"biSizeImage", 34, 4, static_cast<uint32_t>(file.size() - 118)},
  };
  for (const Field& f : fields) EXPECT_EQ(Le(file, f.at, f.size), f.value) << f.name;
  // Palette entries are blue, green, red, 0.
  struct Entry { int index; uint8_t b, g, r; };
  const Entry entries[] = {{0, 0, 0, 0},          {1, 0xAA, 0, 0},    {4, 0, 0, 0xAA},
                           {6, 0, 0x55, 0xAA},    {8, 0x55, 0x55, 0x55},
                           {14, 0x55, 0xFF, 0xFF}, {15, 0xFF, 0xFF, 0xFF}};
  for (const Entry& e : entries) {
    const size_t at = 54 + 4 * e.index;
    EXPECT_EQ((Bytes{file[at], file[at + 1], file[at + 2], file[at + 3]}),
              (Bytes{e.b, e.g, e.r, 0}))
        << "colour " << e.index;
  }
}

TEST(RleBitmapTest, DecodesToThePixelsDrawn) {
  std::mt19937 random(7);
  Bytes noise(64 * 9);
  for (uint8_t& p : noise) p = random() % 16;
  struct Case {
    const char* name;
    int width, height;
    std::function<uint8_t(int, int)> pixel;
  };
  const Case cases[] = {
      {"solid rows longer than one run", 640, 4, [](int, int) { return uint8_t{9}; }},
      {"rows told apart bottom from top", 640, 480, [](int, int y) { return uint8_t(y * 16 / 480); }},
      {"alternating columns", 640, 3, [](int x, int) { return uint8_t(x % 2 ? 12 : 1); }},
      {"fine checks", 300, 5, [](int x, int y) { return uint8_t((x + y) % 2 ? 15 : 0); }},
      {"a new colour every pixel", 640, 2, [](int x, int y) { return uint8_t((x + y) % 16); }},
      {"odd width", 7, 3, [](int x, int y) { return uint8_t(x < 6 ? 4 : y + 2); }},
      {"noise", 64, 9, [&](int x, int y) { return noise[y * 64 + x]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) picture.Set(x, y, c.pixel(x, y));
    }
    ExpectDecodesTo(EncodeRle4(picture), c.width, c.height, c.pixel);
  }
}

TEST(RleBitmapTest, SamplePicturesDecodeWithinTheSizeLimit) {
  for (const SamplePicture& sample : SamplePictures()) {
    SCOPED_TRACE(sample.name);
    const Bytes file = EncodeRle4(sample.picture);
    EXPECT_LE(file.size(), kMaxLogoBytes);
    ExpectDecodesTo(file, kLogoWidth, kLogoHeight,
                    [&](int x, int y) { return sample.picture.At(x, y); });
  }
}

}  // namespace
}  // namespace kavrin
