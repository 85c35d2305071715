#include "logo/make/fit_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "logo/make/make_error.h"
#include "logo/make/picture_loader.h"
#include "logo/make/vips_image.h"

namespace kavrin {
namespace {

VipsArrayDouble* Colour(Rgb c) {
  return vips_array_double_newv(3, double(c.r), double(c.g), double(c.b));
}

// From the resized picture to 640x480 sRGB bytes: alpha flattened onto the
// background, and where the fit leaves it smaller the picture centred on it.
RgbImage Finish(VipsRef& sized, const std::string& name, Fit fit, Rgb background) {
  VipsRef srgb, flat, bytes, framed;
  if (vips_colourspace(sized.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) FailVips(name);
  VipsImage* current = srgb.get();
  if (vips_image_hasalpha(current)) {
    VipsArrayDouble* bg = Colour(background);
    const int failed = vips_flatten(current, flat.out(), "background", bg, nullptr);
    vips_area_unref(VIPS_AREA(bg));
    if (failed != 0) FailVips(name);
    current = flat.get();
  }
  if (vips_cast_uchar(current, bytes.out(), nullptr) != 0) FailVips(name);
  current = bytes.get();
  if (fit != Fit::kCover && fit != Fit::kStretch) {
    VipsArrayDouble* bg = Colour(background);
    const int failed = vips_gravity(current, framed.out(), VIPS_COMPASS_DIRECTION_CENTRE, kLogoWidth,
                                    kLogoHeight, "extend", VIPS_EXTEND_BACKGROUND, "background", bg,
                                    nullptr);
    vips_area_unref(VIPS_AREA(bg));
    if (failed != 0) FailVips(name);
    current = framed.get();
  }
  if (current->Xsize != kLogoWidth || current->Ysize != kLogoHeight || current->Bands != 3) {
    throw MakeError("cannot read " + name + ": fitting gave " + std::to_string(current->Xsize) +
                    "x" + std::to_string(current->Ysize) + " in " +
                    std::to_string(current->Bands) + " bands");
  }
  size_t size = 0;
  void* memory = vips_image_write_to_memory(current, &size);
  if (memory == nullptr) FailVips(name);
  RgbImage out(kLogoWidth, kLogoHeight);
  std::memcpy(out.rgb.data(), memory, std::min(size, out.rgb.size()));
  g_free(memory);
  return out;
}

// Calls a libvips thumbnail function with the options that make `fit`.
template <typename Call>
int ByFit(Fit fit, const Call& call) {
  switch (fit) {
    case Fit::kCover:
      return call("crop", VIPS_INTERESTING_CENTRE);
    case Fit::kStretch:
      return call("size", VIPS_SIZE_FORCE);
    case Fit::kContain:
    case Fit::kPixels:
    case Fit::kNone:
      break;
  }
  return call();
}

// Whole pixels are copied, never resampled: a blend of two would be a
// colour the icon does not have.
void ScaleByWholePixels(const VipsRef& source, VipsRef& sized, const std::string& name, Fit fit) {
  const int width = vips_image_get_width(source.get());
  const int height = vips_image_get_height(source.get());
  const int factor = fit == Fit::kNone ? 1 : std::min(kLogoWidth / width, kLogoHeight / height);
  if (factor == 0) {
    throw MakeError("cannot fit " + name + " by whole pixels: it is " + std::to_string(width) +
                    "x" + std::to_string(height) + ", larger than the " +
                    std::to_string(kLogoWidth) + "x" + std::to_string(kLogoHeight) +
                    " frame (--fit=contain shrinks it, --fit=none cuts it)");
  }
  if (vips_zoom(source.get(), sized.out(), factor, factor, nullptr) != 0) FailVips(name);
}

// libvips' resize enlarges with its pixels' corners aligned, which puts
// the picture half a pixel right and down of where Pillow and ImageMagick
// put it (their pixels' centres are aligned): an affine with the centres
// aligned matches them. The sides that shrink are reduced first (Lanczos,
// as the thumbnail does), so that a stretch may shrink one side and
// enlarge the other.
void Enlarge(const VipsRef& source, VipsRef& sized, const std::string& name, double hscale,
             double vscale, int width, int height) {
  VipsRef reduced, premultiplied, enlarged, straight;
  VipsImage* current = source.get();
  if (hscale < 1 || vscale < 1) {
    if (vips_resize(current, reduced.out(), std::min(hscale, 1.0), "vscale", std::min(vscale, 1.0),
                    "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
      FailVips(name);
    }
    current = reduced.get();
  }
  const bool alpha = vips_image_hasalpha(current);
  if (alpha) {
    if (vips_premultiply(current, premultiplied.out(), nullptr) != 0) FailVips(name);
    current = premultiplied.get();
  }
  const double h = double(width) / vips_image_get_width(current);
  const double v = double(height) / vips_image_get_height(current);
  VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
  VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
  const int failed = vips_affine(current, enlarged.out(), h, 0.0, 0.0, v, "interpolate", bicubic,
                                 "idx", 0.5, "idy", 0.5, "odx", -0.5, "ody", -0.5, "oarea", area,
                                 "extend", VIPS_EXTEND_COPY, "premultiplied", alpha, nullptr);
  vips_area_unref(VIPS_AREA(area));
  g_object_unref(bicubic);
  if (failed != 0) FailVips(name);
  if (!alpha) {
    sized = std::move(enlarged);
    return;
  }
  // Unpremultiplied colours are fractions: rounded, not cut, to whole ones.
  if (vips_unpremultiply(enlarged.get(), straight.out(), nullptr) != 0 ||
      vips_round(straight.get(), sized.out(), VIPS_OPERATION_ROUND_RINT, nullptr) != 0) {
    FailVips(name);
  }
}

// The size the picture is brought to before it is framed or cut: the
// scale of each side, rounded to whole pixels as the thumbnail rounds.
struct Sizing {
  double hscale, vscale;
  int width, height;
};

Sizing SizeFor(Fit fit, int width, int height) {
  const double h = double(kLogoWidth) / width, v = double(kLogoHeight) / height;
  if (fit == Fit::kStretch) return {h, v, kLogoWidth, kLogoHeight};
  const double s = fit == Fit::kCover ? std::max(h, v) : std::min(h, v);
  auto side = [&](int n, int frame) {
    return fit == Fit::kCover ? std::max(frame, int(std::lround(n * s)))
                              : std::clamp(int(std::lround(n * s)), 1, frame);
  };
  return {s, s, side(width, kLogoWidth), side(height, kLogoHeight)};
}

RgbImage Resize(const VipsRef& source, const std::string& name, Fit fit, Rgb background) {
  VipsRef sized;
  if (fit == Fit::kPixels || fit == Fit::kNone) {
    ScaleByWholePixels(source, sized, name, fit);
    return Finish(sized, name, fit, background);
  }
  const Sizing size =
      SizeFor(fit, vips_image_get_width(source.get()), vips_image_get_height(source.get()));
  if (size.hscale > 1 || size.vscale > 1) {
    VipsRef enlarged;
    Enlarge(source, enlarged, name, size.hscale, size.vscale, size.width, size.height);
    if (fit != Fit::kCover) return Finish(enlarged, name, fit, background);
    if (vips_crop(enlarged.get(), sized.out(), (size.width - kLogoWidth) / 2,
                  (size.height - kLogoHeight) / 2, kLogoWidth, kLogoHeight, nullptr) != 0) {
      FailVips(name);
    }
    return Finish(sized, name, fit, background);
  }
  const int failed = ByFit(fit, [&](auto... options) {
    return vips_thumbnail_image(source.get(), sized.out(), kLogoWidth, "height", kLogoHeight,
                                options..., nullptr);
  });
  if (failed != 0) FailVips(name);
  return Finish(sized, name, fit, background);
}

}  // namespace

// A big JPEG or WebP is shrunk while it is decoded only as far as leaves 8
// pixels for each one kept: shrinking further while loading blurs fine
// detail that Lanczos keeps (on a pixel-art wallpaper, 34 dB against a
// Lanczos resize instead of 52 dB).
RgbImage LoadFitted(const std::string& path, Fit fit, Rgb background, std::string* note) {
  LoadedPicture loaded = LoadPicture(path, fit);
  if (note != nullptr) *note = loaded.note;
  return Resize(loaded.image, path, fit, background);
}

}  // namespace kavrin
