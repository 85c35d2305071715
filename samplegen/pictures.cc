#include "samplegen/pictures.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kavrin {
namespace {

enum Colour : uint8_t {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};

// Rows [y0, y1) as a 50% mix of two colours, the way 16-colour art blends.
void Dither(Picture& picture, int y0, int y1, uint8_t a, uint8_t b) {
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.Set(x, y, (x + y) % 2 == 0 ? a : b);
  }
}

// Horizontal bands through a ramp, each joined to the next by a dithered strip.
Picture Bands() {
  constexpr std::array<uint8_t, 8> kRamp = {kBlack, kBlue, kLightBlue, kCyan,
                                            kLightCyan, kLightGray, kWhite, kYellow};
  constexpr int kBand = kLogoHeight / kRamp.size();
  constexpr int kBlend = 12;
  Picture picture(kLogoWidth, kLogoHeight);
  for (size_t i = 0; i < kRamp.size(); ++i) {
    const int top = static_cast<int>(i) * kBand;
    picture.FillRect(0, top, kLogoWidth, top + kBand, kRamp[i]);
    if (i + 1 < kRamp.size()) Dither(picture, top + kBand - kBlend / 2, top + kBand + kBlend / 2,
                                     kRamp[i], kRamp[i + 1]);
  }
  return picture;
}

Picture Checks() {
  constexpr int kSquare = 40;
  Picture picture(kLogoWidth, kLogoHeight);
  for (int y = 0; y < kLogoHeight; y += kSquare) {
    for (int x = 0; x < kLogoWidth; x += kSquare) {
      const bool dark = (x / kSquare + y / kSquare) % 2 == 0;
      picture.FillRect(x, y, x + kSquare, y + kSquare, dark ? kRed : kYellow);
    }
  }
  return picture;
}

// A 5 by 7 block font for the six letters of the word.
constexpr std::array<std::string_view, 7> GlyphRows(char letter) {
  switch (letter) {
    case 'K': return {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"};
    case 'A': return {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"};
    case 'V': return {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."};
    case 'R': return {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"};
    case 'I': return {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"};
    default:  return {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"};  // N
  }
}

void DrawWord(Picture& picture, std::string_view word, int left, int top, int cell,
              uint8_t colour) {
  for (size_t i = 0; i < word.size(); ++i) {
    const auto rows = GlyphRows(word[i]);
    const int glyph_left = left + static_cast<int>(i) * 6 * cell;
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 5; ++c) {
        if (rows[r][c] != 'X') continue;
        const int x = glyph_left + c * cell, y = top + r * cell;
        picture.FillRect(x, y, x + cell, y + cell, colour);
      }
    }
  }
}

// The word in white blocks with a drop shadow, centred on blue.
Picture Word() {
  constexpr std::string_view kWord = "KAVRIN";
  constexpr int kCell = 16;
  constexpr int kShadow = 5;
  const int width = (static_cast<int>(kWord.size()) * 6 - 1) * kCell;
  const int left = (kLogoWidth - width) / 2, top = (kLogoHeight - 7 * kCell) / 2;
  Picture picture(kLogoWidth, kLogoHeight, kBlue);
  DrawWord(picture, kWord, left + kShadow, top + kShadow, kCell, kBlack);
  DrawWord(picture, kWord, left, top, kCell, kWhite);
  return picture;
}

// A half sun on the horizon under an evening sky, with its streaks on the sea.
Picture Sunset() {
  constexpr int kHorizon = 300;
  constexpr int kRadius = 90;
  constexpr std::array<uint8_t, 5> kSky = {kBlue, kMagenta, kLightMagenta, kRed, kLightRed};
  Picture picture(kLogoWidth, kLogoHeight, kBlue);
  const int band = kHorizon / static_cast<int>(kSky.size());
  for (size_t i = 0; i < kSky.size(); ++i) {
    picture.FillRect(0, static_cast<int>(i) * band, kLogoWidth, (i + 1) * band, kSky[i]);
  }
  for (int y = kHorizon - kRadius; y < kHorizon; ++y) {
    const int dy = kHorizon - y;
    for (int x = kLogoWidth / 2 - kRadius; x <= kLogoWidth / 2 + kRadius; ++x) {
      const int dx = x - kLogoWidth / 2;
      if (dx * dx + dy * dy <= kRadius * kRadius) picture.Set(x, y, kYellow);
    }
  }
  for (int y = kHorizon; y < kLogoHeight; y += 12) {
    const int half = kRadius - (y - kHorizon) / 3;
    picture.FillRect(kLogoWidth / 2 - half, y, kLogoWidth / 2 + half, y + 4, kYellow);
  }
  return picture;
}

}  // namespace

std::vector<SamplePicture> SamplePictures() {
  return {{"BANDS.RLE", Bands()},
          {"CHECKS.RLE", Checks()},
          {"KAVRIN.RLE", Word()},
          {"SUNSET.RLE", Sunset()}};
}

}  // namespace kavrin
