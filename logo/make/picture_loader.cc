#include "logo/make/picture_loader.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/fd.h"
#include "logo/make/make_error.h"

namespace kavrin {
namespace {

uint32_t Le(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw MakeError("cannot read " + path + ": " + reason);
}

// The whole file, or its first `limit` bytes.
std::string ReadFile(const std::string& path, size_t limit) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Refuse(path, std::strerror(errno));
  std::string bytes;
  if (const int error = ReadAll(fd.get(), bytes, limit); error != 0) {
    Refuse(path, std::strerror(error));
  }
  return bytes;
}

std::string Millions(uint64_t pixels) {
  return std::to_string((pixels + 500000) / 1000000) + " million";
}

}  // namespace

PictureFormat SniffFormat(std::string_view head) {
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n")) return PictureFormat::kPng;
  if (starts("\xff\xd8\xff")) return PictureFormat::kJpeg;
  if (starts("GIF87a") || starts("GIF89a")) return PictureFormat::kGif;
  if (starts("BM")) return PictureFormat::kBmp;
  if (starts("RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP")
    return PictureFormat::kWebp;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
      starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4))) {
    return PictureFormat::kTiff;
  }
  if (head.find("<svg") != std::string_view::npos) return PictureFormat::kSvg;
  return PictureFormat::kUnknown;
}

std::optional<PixelSize> BmpSize(std::string_view head) {
  if (head.size() < 18 || head.substr(0, 2) != "BM") return std::nullopt;
  const uint32_t info = Le(head, 14, 4);
  if (info == 12 && head.size() >= 22) return PixelSize{Le(head, 18, 2), Le(head, 20, 2)};
  if (info < 40 || head.size() < 26) return std::nullopt;
  const auto width = static_cast<int32_t>(Le(head, 18, 4));
  const auto height = static_cast<int32_t>(Le(head, 22, 4));
  return PixelSize{width, height < 0 ? -int64_t{height} : height};
}

int LoadShrink(PixelSize size, Fit fit) {
  if (size.width <= 0 || size.height <= 0 || fit == Fit::kPixels || fit == Fit::kNone) return 1;
  const double across = double(kLogoWidth) / double(size.width);
  const double down = double(kLogoHeight) / double(size.height);
  // The scale of the side that keeps the most of the picture's pixels.
  const double scale = fit == Fit::kContain ? std::min(across, down) : std::max(across, down);
  int shrink = 1;
  while (shrink < 8 && scale * 2 * shrink * 8 <= 1) shrink *= 2;
  return shrink;
}

namespace {

// Options every loader gets: pixels decoded as the fitting asks for them,
// and a file cut short is an error, not a picture with a grey end. libjpeg
// tells data that ends early inside the file (a frame that claims more
// rows than it holds) only by a warning, so a JPEG fails on warnings; PNG
// and TIFF warn of harmless things (a known wrong sRGB profile, unknown
// tags) in many pictures people have, so those fail on a cut file only.
template <typename Loader, typename... Extra>
VipsRef Load(VipsFailOn fail_on, const Loader& load, Extra... extra) {
  VipsRef image;
  if (load(image.out(), extra..., "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", fail_on, nullptr) !=
      0) {
    return VipsRef();
  }
  return image;
}

VipsRef Open(PictureFormat format, const std::string& path, const std::string* bytes, int shrink) {
  const char* file = path.c_str();
  switch (format) {
    case PictureFormat::kPng:
      return Load(VIPS_FAIL_ON_TRUNCATED,
                  [&](VipsImage** out, auto... o) { return vips_pngload(file, out, o...); });
    case PictureFormat::kJpeg:
      return Load(
          VIPS_FAIL_ON_WARNING,
          [&](VipsImage** out, auto... o) { return vips_jpegload(file, out, o...); }, "shrink",
          shrink);
    case PictureFormat::kGif:
      return Load(VIPS_FAIL_ON_TRUNCATED,
                  [&](VipsImage** out, auto... o) { return vips_gifload(file, out, o...); });
    case PictureFormat::kWebp:
      return Load(
          VIPS_FAIL_ON_TRUNCATED,
          [&](VipsImage** out, auto... o) { return vips_webpload(file, out, o...); }, "scale",
          1.0 / shrink);
    case PictureFormat::kTiff:
      return Load(VIPS_FAIL_ON_TRUNCATED,
                  [&](VipsImage** out, auto... o) { return vips_tiffload(file, out, o...); });
    case PictureFormat::kBmp:
      // libvips reads BMP only through ImageMagick, which is given the
      // bytes (never a name it could read as a format or a command) and
      // only once they are known to be a BMP.
      return Load(VIPS_FAIL_ON_TRUNCATED, [&](VipsImage** out, auto... o) {
        return vips_magickload_buffer(const_cast<char*>(bytes->data()), bytes->size(), out, o...);
      });
    case PictureFormat::kSvg:
    case PictureFormat::kUnknown:
      break;
  }
  return VipsRef();
}

// A picture without a profile stays as it is; a CMYK one without a profile
// is taken as the device CMYK that profile-less converters write (Pillow
// and ImageMagick alike: 255 - c, scaled by 255 - k), since a print profile
// would turn their black into a dark grey. With a profile: through it.
VipsRef ToSrgb(VipsRef image) {
  VipsImage* in = image.get();
  if (vips_image_get_typeof(in, VIPS_META_ICC_NAME) != 0) {
    VipsRef managed, plain;
    if (vips_icc_transform(in, managed.out(), "srgb", "embedded", TRUE, nullptr) == 0 &&
        vips_copy(managed.get(), plain.out(), nullptr) == 0) {
      vips_image_remove(plain.get(), VIPS_META_ICC_NAME);
      return plain;
    }
    vips_error_clear();  // a broken profile: the colours as they are stored
    return image;
  }
  if (in->Type != VIPS_INTERPRETATION_CMYK || in->Bands < 4) return image;
  const double top = in->BandFmt == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
  VipsRef inverted, cmy, k, product, scaled, bytes, rest, joined;
  VipsImage* out = nullptr;
  if (vips_linear1(in, inverted.out(), -1.0, top, nullptr) != 0 ||
      vips_extract_band(inverted.get(), cmy.out(), 0, "n", 3, nullptr) != 0 ||
      vips_extract_band(inverted.get(), k.out(), 3, nullptr) != 0 ||
      vips_multiply(cmy.get(), k.get(), product.out(), nullptr) != 0 ||
      vips_linear1(product.get(), scaled.out(), 255.0 / (top * top), 0.0, nullptr) != 0) {
    return VipsRef();
  }
  out = scaled.get();
  if (in->Bands > 4) {  // alpha after the four inks
    VipsRef alpha, alpha_scaled;
    if (vips_extract_band(in, alpha.out(), 4, nullptr) != 0 ||
        vips_linear1(alpha.get(), alpha_scaled.out(), 255.0 / top, 0.0, nullptr) != 0 ||
        vips_bandjoin2(scaled.get(), alpha_scaled.get(), joined.out(), nullptr) != 0) {
      return VipsRef();
    }
    out = joined.get();
  }
  if (vips_cast_uchar(out, bytes.out(), nullptr) != 0) return VipsRef();
  VipsRef srgb;
  if (vips_copy(bytes.get(), srgb.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0)
    return VipsRef();
  return srgb;
}

bool Flag(VipsImage* image, const char* name) {
  int value = 0;
  return vips_image_get_typeof(image, name) != 0 && vips_image_get_int(image, name, &value) == 0 &&
         value != 0;
}

std::string FramesNote(PictureFormat format, int pages) {
  if (pages <= 1) return "";
  const char* what = format == PictureFormat::kTiff ? "pages" : "frames";
  return "the first of its " + std::to_string(pages) + " " + what + " is used";
}

}  // namespace

LoadedPicture LoadPicture(const std::string& path, Fit fit) {
  StartVips();
  const std::string head = ReadFile(path, kSniffBytes);
  const PictureFormat format = SniffFormat(head);
  if (format == PictureFormat::kSvg) {
    Refuse(path, "an SVG drawing, which kavrin-logo does not render; make a PNG of it first");
  }
  if (format == PictureFormat::kUnknown) {
    Refuse(path, "not a PNG, JPEG, GIF, BMP, WebP or TIFF picture");
  }
  LoadedPicture loaded;
  PixelSize size;
  bool whole = format == PictureFormat::kGif || format == PictureFormat::kBmp;
  if (format == PictureFormat::kBmp) {
    const std::optional<PixelSize> bmp = BmpSize(head);
    if (!bmp || bmp->width <= 0 || bmp->height <= 0) Refuse(path, "not a BMP picture it can read");
    size = *bmp;
  } else {
    const VipsRef header = Open(format, path, nullptr, 1);
    if (header.get() == nullptr) FailVips(path);
    size = {header.get()->Xsize, header.get()->Ysize};
    whole = whole || Flag(header.get(), "interlaced") || Flag(header.get(), "jpeg-multiscan");
  }
  const uint64_t pixels = uint64_t(size.width) * uint64_t(size.height);
  const uint64_t limit = whole ? kMaxWholePixels : kMaxPicturePixels;
  if (pixels > limit) {
    Refuse(path,
           std::to_string(size.width) + "x" + std::to_string(size.height) + " pixels (" +
               Millions(pixels) + "), more than the " + Millions(limit) + " kavrin-logo reads" +
               (whole ? " of a picture decoded whole (GIF, BMP, interlaced or progressive)" : ""));
  }
  if (format == PictureFormat::kBmp) {
    loaded.held = std::make_unique<std::string>(ReadFile(path, SIZE_MAX));
  }
  const int shrink = LoadShrink(size, fit);
  VipsRef image = Open(format, path, loaded.held.get(), shrink);
  if (image.get() == nullptr) FailVips(path);
  loaded.note = FramesNote(format, vips_image_get_n_pages(image.get()));
  loaded.image = ToSrgb(std::move(image));
  if (loaded.image.get() == nullptr) FailVips(path);
  return loaded;
}

}  // namespace kavrin
