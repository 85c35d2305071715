#include "logo/make_settings.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "archive/member_names.h"
#include "logo/thousands.h"

namespace kavrin {


namespace {

struct NamedColour {
  std::string_view name;
  Rgb rgb;
};

// The VGA colours by their usual names, and white and grey as people say them.
constexpr NamedColour kColours[] = {
    {"black", {0, 0, 0}},          {"navy", {0, 0, 0xAA}},       {"green", {0, 0xAA, 0}},
    {"teal", {0, 0xAA, 0xAA}},     {"maroon", {0xAA, 0, 0}},     {"purple", {0xAA, 0, 0xAA}},
    {"brown", {0xAA, 0x55, 0}},    {"silver", {0xAA, 0xAA, 0xAA}}, {"grey", {0x55, 0x55, 0x55}},
    {"gray", {0x55, 0x55, 0x55}},  {"blue", {0x55, 0x55, 0xFF}}, {"lime", {0x55, 0xFF, 0x55}},
    {"cyan", {0x55, 0xFF, 0xFF}},  {"red", {0xFF, 0x55, 0x55}},  {"magenta", {0xFF, 0x55, 0xFF}},
    {"yellow", {0xFF, 0xFF, 0x55}}, {"white", {0xFF, 0xFF, 0xFF}},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<Rgb> FromHex(std::string_view hex) {
  if (hex.size() != 3 && hex.size() != 6) return std::nullopt;
  int digits[6];
  for (size_t i = 0; i < hex.size(); ++i) {
    digits[i] = HexDigit(hex[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  auto channel = [&](int i) {
    return static_cast<uint8_t>(hex.size() == 3 ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1]);
  };
  return Rgb{channel(0), channel(1), channel(2)};
}

template <typename T, size_t N>
T Choose(const std::pair<std::string_view, T> (&table)[N], const std::string& value,
         const char* option) {
  for (const auto& [word, choice] : table) {
    if (word == value) return choice;
  }
  std::string words;
  for (size_t i = 0; i < N; ++i) words += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(table[i].first);
  throw std::invalid_argument(std::string("--") + option + " wants " + words + ", not '" + value + "'");
}

}  // namespace

std::optional<Rgb> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') return FromHex(text.substr(1));
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedColour& colour : kColours) {
    if (colour.name == lower) return colour.rgb;
  }
  return FromHex(text);
}

MakeOptions MakeOptionsFrom(const ParsedOptions& options, size_t budget) {
  static constexpr std::pair<std::string_view, Fit> kFits[] = {
      {"contain", Fit::kContain}, {"cover", Fit::kCover}, {"stretch", Fit::kStretch},
      {"pixels", Fit::kPixels},   {"none", Fit::kNone}};
  static constexpr std::pair<std::string_view, PaletteChoice> kPalettes[] = {
      {"auto", PaletteChoice::kAuto}, {"vga", PaletteChoice::kVga}};
  MakeOptions made;
  made.fit = Choose(kFits, options.Value("fit", "contain"), "fit");
  made.palette = Choose(kPalettes, options.Value("palette", "auto"), "palette");
  const std::string background = options.Value("background", "black");
  const std::optional<Rgb> colour = ParseColour(background);
  if (!colour) {
    throw std::invalid_argument("--background wants #RRGGBB or a colour name, not '" + background +
                                "'");
  }
  made.background = *colour;
  if (options.Has("plain") && options.Has("dither")) {
    throw std::invalid_argument("--plain and --dither cannot go together");
  }
  made.dither = options.Has("plain")    ? Dither::kNever
                : options.Has("dither") ? Dither::kAlways
                                        : Dither::kAuto;
  made.budget = budget;
  return made;
}

std::string ReportLine(const LogoReport& report) {
  char quality[128];
  std::snprintf(quality, sizeof quality, "PSNR %.2f dB, SSIM %.4f", report.psnr, report.ssim);
  std::string line = Thousands(report.bytes) + " bytes of a " + Thousands(report.budget) +
                     "-byte budget; " + quality;
  if (report.dithered > 0) {
    char blurred[64];
    std::snprintf(blurred, sizeof blurred, ", blurred PSNR %.2f dB", report.blurred_psnr);
    line += blurred;
  }
  // Where flat colour was kept clean.
  if (report.dithered > 0 && report.dithered < 1) {
    line += "; dithered " + std::to_string(int(report.dithered * 100 + 0.5)) + "% of it";
  }
  return line;
}

std::string LogoNameFor(const std::string& image_path) {
  const std::string stem = std::filesystem::path(image_path).stem().string();
  const Text dos = DosFormOf(stem + ".RLE");
  return dos.empty() || dos[0] == '.' ? "" : dos;
}

}  // namespace kavrin
