#pragma once
// Opening a picture file for fitting: only the formats kavrin-logo names,
// each through its own libvips loader, within a pixel limit, failing on a
// file cut short, with no external reference followed (no format that has
// them is read), and the colours brought to sRGB.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logo/make/fit_image.h"
#include "logo/make/vips_image.h"

namespace kavrin {

enum class PictureFormat { kUnknown, kSvg, kPng, kJpeg, kGif, kBmp, kWebp, kTiff };

// Pure. The format a file's first bytes show (kSniffBytes of them, or all
// of a shorter file). kSvg is told apart only to be refused by name.
constexpr size_t kSniffBytes = 512;
PictureFormat SniffFormat(std::string_view head);

// More pixels than any camera gives (16384 x 16384): a picture that claims
// more is refused from its header, before any pixel is decoded. Formats
// that are decoded whole before the first row comes out (GIF, BMP, an
// interlaced PNG, a progressive JPEG) hold up to 8 bytes a pixel, and get
// a quarter of that.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;
constexpr uint64_t kMaxWholePixels = uint64_t{1} << 26;

// Pure. Width and height in a BMP file's header; nullopt when it holds no
// header of a known size.
struct PixelSize {
  int64_t width = 0;
  int64_t height = 0;
};
std::optional<PixelSize> BmpSize(std::string_view head);

// Pure. By how much a JPEG or WebP picture of `size` is shrunk while it is
// decoded (1, 2, 4 or 8): as far as leaves at least 8 decoded pixels for
// each one the fit keeps along its sides, so that the resize after it
// still sees every detail it would; never for a fit by whole pixels.
int LoadShrink(PixelSize size, Fit fit);

struct LoadedPicture {
  std::unique_ptr<std::string> held;  // bytes the image is read from, if any
  VipsRef image;                      // sRGB (or grey), possibly with alpha, read on demand
  std::string note;  // what the user should know, e.g. "the first of its 12 frames is used"
};

// Throws MakeError "cannot read <path>: <reason>".
LoadedPicture LoadPicture(const std::string& path, Fit fit);

}  // namespace kavrin
