#include "testing/vga_screen.h"

#include <cstdint>
#include <sstream>

namespace kavrin::testing {

int VgaScreen::Index(int x, int y) const {
  const size_t byte = static_cast<size_t>(y) * kWidth / 8 + x / 8;
  int index = 0;
  for (int plane = 0; plane < 4; ++plane)
    index |= (static_cast<uint8_t>(dump_[plane * kPlane + byte]) >> (7 - x % 8) & 1) << plane;
  return index;
}

std::string VgaScreen::Colour(int index) const {
  const int palette = Attribute(index), select = Attribute(0x14);
  const int entry = Attribute(0x10) & 0x80 ? (select & 0x0F) << 4 | (palette & 0x0F)
                                           : (select & 0x0C) << 4 | (palette & 0x3F);
  return dump_.substr(4 * kPlane + kAttributes + 3 * entry, 3);
}

namespace {

DecodedPicture ReadBack(const RunResult& run, const std::string& bytes, bool with_index) {
  DecodedPicture d;
  if (run.exit_code != 0) {
    d.error = run.out + run.err;
    return d;
  }
  std::istringstream(run.out) >> d.width >> d.height;
  const size_t pixels = static_cast<size_t>(d.width) * d.height;
  if (with_index) d.index = bytes.substr(0, pixels);
  d.rgb = bytes.substr(with_index ? pixels : 0);
  if (d.rgb.size() != 3 * pixels) d.error = "not " + run.out + " pixels of colour";
  return d;
}

}  // namespace

DecodedPicture PillowDecodes(const TempDrive& scratch, const std::string& picture) {
  scratch.Write("picture.rle", picture);
  scratch.Write("decode.py",
                "import sys\n"
                "from PIL import Image\n"
                "im = Image.open(sys.argv[1])\n"
                "im.load()\n"
                "assert im.mode == 'P', im.mode\n"
                "with open(sys.argv[2], 'wb') as out:\n"
                "    out.write(im.tobytes())\n"
                "    out.write(im.convert('RGB').tobytes())\n"
                "print(im.size[0], im.size[1])\n");
  const RunResult run = Shell("python3 decode.py picture.rle decoded", scratch.root());
  return ReadBack(run, scratch.Read("decoded"), true);
}

DecodedPicture MagickDecodes(const TempDrive& scratch, const std::string& picture) {
  scratch.Write("picture.bmp", picture);
  const RunResult run = Shell(
      "identify -format '%w %h' bmp:picture.bmp && convert bmp:picture.bmp -depth 8 rgb:decoded",
      scratch.root());
  return ReadBack(run, scratch.Read("decoded"), false);
}

std::string Differences(const VgaScreen& screen, const DecodedPicture& picture) {
  if (!picture.error.empty()) return "no picture to compare: " + picture.error;
  for (int y = 0; y < VgaScreen::kHeight; ++y) {
    for (int x = 0; x < VgaScreen::kWidth; ++x) {
      const int index = screen.Index(x, y);
      const std::string at = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": ";
      if (x >= picture.width || y >= picture.height) {
        if (index != 0) return at + "value " + std::to_string(index) + " outside the picture";
        continue;
      }
      const size_t pixel = static_cast<size_t>(y) * picture.width + x;
      if (!picture.index.empty() && index != static_cast<uint8_t>(picture.index[pixel]))
        return at + "value " + std::to_string(index) + ", the picture has " +
               std::to_string(static_cast<uint8_t>(picture.index[pixel]));
      const std::string shown = screen.Colour(index);
      for (int c = 0; c < 3; ++c) {
        const int wanted = static_cast<uint8_t>(picture.rgb[3 * pixel + c]);
        if (static_cast<uint8_t>(shown[c]) != wanted >> 2)
          return at + "colour component " + std::to_string(c) + " is " +
                 std::to_string(static_cast<uint8_t>(shown[c])) + ", the picture's is " +
                 std::to_string(wanted);
      }
    }
  }
  return "";
}

}  // namespace kavrin::testing
