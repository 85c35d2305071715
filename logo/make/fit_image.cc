#include "logo/make/fit_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "logo/make/make_error.h"
#include "logo/make/picture_loader.h"
#include "logo/make/vips_image.h"

namespace kavrin {
namespace {

VipsArrayDouble* Colour(Rgb c) {
  return vips_array_double_newv(3, double(c.r), double(c.g), double(c.b));
}

// The picture in the bytes the logo is made of: sRGB, three bands, alpha
// flattened onto the background. Each step takes one pixel to one pixel,
// so it may come before the resampling: flattening then resampling gives
// what resampling the colours weighted by their alpha would.
void Flatten(const VipsRef& source, VipsRef& flat, const std::string& name, Rgb background) {
  VipsRef srgb, flattened;
  if (vips_colourspace(source.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    FailVips(name);
  }
  VipsImage* current = srgb.get();
  if (vips_image_hasalpha(current)) {
    VipsArrayDouble* bg = Colour(background);
    const int failed = vips_flatten(current, flattened.out(), "background", bg, nullptr);
    vips_area_unref(VIPS_AREA(bg));
    if (failed != 0) FailVips(name);
    current = flattened.get();
  }
  if (vips_cast_uchar(current, flat.out(), nullptr) != 0) FailVips(name);
}

// The fitted picture, where the fit leaves it smaller centred on the
// background, as 640x480 bytes.
RgbImage Finish(VipsImage* sized, const std::string& name, Fit fit, Rgb background) {
  VipsRef framed;
  VipsImage* current = sized;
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

// How one side of the picture is resampled: `source` pixels to `sized`,
// of which those from `first` on are kept (a cover fit cuts the rest).
// Reduced by Lanczos, output pixel i is centred on source position
// (i + 0.5 - sized / 2) * shrink + (source - 1) / 2, its kernel's central
// lobe reaching `shrink` either side; enlarged, on (i + 0.5) * source /
// sized - 0.5, between two source pixels.
struct Side {
  int source = 0;
  int sized = 0;
  int first = 0;
  double shrink = 1;  // 1 when the side is not reduced
};

// The source pixels under each kept pixel's central lobe: [low, high].
struct Span {
  std::vector<int> low, high;
  int longest = 1;  // pixels under the widest lobe
};

Span SpanOf(const Side& side, int kept) {
  Span span;
  span.low.resize(kept);
  span.high.resize(kept);
  for (int i = 0; i < kept; ++i) {
    const int at = i + side.first;
    int low = at, high = at;
    if (side.sized < side.source) {
      const double centre = (at + 0.5 - side.sized / 2.0) * side.shrink + (side.source - 1) / 2.0;
      low = int(std::ceil(centre - side.shrink));
      high = int(std::floor(centre + side.shrink));
    } else if (side.sized > side.source) {
      low = int(std::floor((at + 0.5) * side.source / side.sized - 0.5));
      high = low + 1;
    }
    span.low[i] = std::clamp(low, 0, side.source - 1);
    span.high[i] = std::clamp(high, span.low[i], side.source - 1);
    span.longest = std::max(span.longest, span.high[i] - span.low[i] + 1);
  }
  return span;
}

// Least and greatest of each channel under each kept pixel's central
// lobe (kept width x height x 3 each), gathered as the resampling reads
// the source: the source is read once, and the resampling reads every
// pixel under every lobe (its kernels reach further). A region may come
// more than once or hold part of a lobe: least and greatest take any
// parts in any order.
struct SourceRange {
  Span across, down;
  std::vector<uint8_t> low, high;
  std::mutex merging;
};

// The kept pixels whose lobe takes in any of source pixels [from, to].
std::pair<int, int> Reaching(const Span& span, int from, int to) {
  const int first = int(std::lower_bound(span.high.begin(), span.high.end(), from) - span.high.begin());
  const int end = int(std::upper_bound(span.low.begin(), span.low.end(), to) - span.low.begin());
  return {first, end};
}

// low[i] = min(low[i], a[i]), high likewise; a fixed count inside, so that
// it becomes vector code at -O2.
void Narrow(const uint8_t* __restrict a, const uint8_t* __restrict b, size_t n,
            uint8_t* __restrict low, uint8_t* __restrict high) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; ++k) {
      low[i + k] = std::min(a[i + k], low[i + k]);
      high[i + k] = std::max(b[i + k], high[i + k]);
    }
  }
  for (; i < n; ++i) {
    low[i] = std::min(a[i], low[i]);
    high[i] = std::max(b[i], high[i]);
  }
}

// Least and greatest of each run of pixels along one source row, by
// doubling: level k holds them over the 2^k pixels from each pixel on, so
// any run is two overlapping lookups.
class RowRuns {
 public:
  void Build(const uint8_t* row, int pixels, int longest) {
    pixels_ = pixels;
    levels_ = 1;
    while ((2 << (levels_ - 1)) <= longest) ++levels_;
    const size_t n = size_t(pixels) * 3;
    low_.resize(n * levels_);
    high_.resize(n * levels_);
    std::memcpy(low_.data(), row, n);
    std::memcpy(high_.data(), row, n);
    for (int k = 1; k < levels_; ++k) {
      const size_t step = size_t(3) << (k - 1), count = n > step ? n - step : 0;
      uint8_t* low = &low_[n * k];
      uint8_t* high = &high_[n * k];
      std::memcpy(low, &low_[n * (k - 1)], n);
      std::memcpy(high, &high_[n * (k - 1)], n);
      Narrow(&low_[n * (k - 1) + step], &high_[n * (k - 1) + step], count, low, high);
    }
  }
  // Pixels [from, to], 0 <= from <= to < pixels.
  void Run(int from, int to, uint8_t* least, uint8_t* most) const {
    int k = 0;
    while ((2 << k) <= to - from + 1) ++k;
    const size_t n = size_t(pixels_) * 3, a = n * k + size_t(from) * 3,
                 b = n * k + size_t(to + 1 - (1 << k)) * 3;
    for (int c = 0; c < 3; ++c) {
      least[c] = std::min(low_[a + c], low_[b + c]);
      most[c] = std::max(high_[a + c], high_[b + c]);
    }
  }

 private:
  int pixels_ = 0, levels_ = 0;
  std::vector<uint8_t> low_, high_;
};

// Passes the source's pixels on untouched, taking their part of the range.
int GatherRange(VipsRegion* out, void* sequence, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(sequence);
  SourceRange& range = *static_cast<SourceRange*>(b);
  const VipsRect& r = out->valid;
  if (vips_region_prepare(in, &r) != 0 || vips_region_region(out, in, &r, r.left, r.top) != 0) {
    return -1;
  }
  const auto [x0, x1] = Reaching(range.across, r.left, r.left + r.width - 1);
  if (x0 >= x1) return 0;
  const int left = std::max(r.left, range.across.low[x0]);
  const int right = std::min(r.left + r.width - 1, range.across.high[x1 - 1]);
  const size_t kept = range.across.low.size(), n = size_t(x1 - x0) * 3;
  RowRuns runs;
  std::vector<uint8_t> row_low(n), row_high(n);
  for (int sy = r.top; sy < r.top + r.height; ++sy) {
    const auto [y0, y1] = Reaching(range.down, sy, sy);
    if (y0 >= y1) continue;
    runs.Build(VIPS_REGION_ADDR(in, left, sy), right - left + 1, range.across.longest);
    for (int x = x0; x < x1; ++x) {
      const int from = std::max(range.across.low[x], left) - left;
      const int to = std::min(range.across.high[x], right) - left;
      runs.Run(from, to, &row_low[size_t(x - x0) * 3], &row_high[size_t(x - x0) * 3]);
    }
    const std::lock_guard<std::mutex> hold(range.merging);
    for (int y = y0; y < y1; ++y) {
      const size_t at = (size_t(y) * kept + x0) * 3;
      Narrow(row_low.data(), row_high.data(), n, &range.low[at], &range.high[at]);
    }
  }
  return 0;
}

// `flat` with the range gathered on the way through; the range lives as
// long as the image.
SourceRange& Gathering(const VipsRef& flat, VipsRef& gathering, const std::string& name) {
  *gathering.out() = vips_image_new();
  auto* range = new SourceRange;
  g_object_set_data_full(G_OBJECT(gathering.get()), "kavrin-source-range", range,
                         [](void* held) { delete static_cast<SourceRange*>(held); });
  if (vips_image_pipelinev(gathering.get(), VIPS_DEMAND_STYLE_THINSTRIP, flat.get(), nullptr) != 0 ||
      vips_image_generate(gathering.get(), vips_start_one, GatherRange, vips_stop_one, flat.get(),
                          range) != 0) {
    FailVips(name);
  }
  return *range;
}

// Lanczos and bicubic overshoot beside a hard edge, and on flat colour the
// halo is a colour of its own that takes a palette slot. Each channel of
// each pixel is kept within the source's values under its kernel's central
// lobe: flat areas keep their colour exactly, up to the edges, and no
// pixel passes the colours it was made of. (Elsewhere the kernels' own
// sharpening goes too: a detailed picture comes 2-4 dB further from
// Pillow's and ImageMagick's fit, with logos made of it as good.)
RgbImage Clamped(VipsImage* sized, const SourceRange& range, const std::string& name) {
  size_t size = 0;
  auto* memory = static_cast<uint8_t*>(vips_image_write_to_memory(sized, &size));
  if (memory == nullptr) FailVips(name);
  RgbImage out(sized->Xsize, sized->Ysize);
  std::memcpy(out.rgb.data(), memory, std::min(size, out.rgb.size()));
  g_free(memory);
  for (size_t i = 0; i < out.rgb.size(); ++i) {
    if (range.low[i] <= range.high[i]) out.rgb[i] = std::clamp(out.rgb[i], range.low[i], range.high[i]);
  }
  return out;
}

// libvips' resize enlarges with its pixels' corners aligned, which puts
// the picture half a pixel right and down of where Pillow and ImageMagick
// put it (their pixels' centres are aligned): an affine with the centres
// aligned matches them. The sides that shrink are reduced first (Lanczos),
// so that a stretch may shrink one side and enlarge the other.
void Enlarge(const VipsRef& flat, VipsRef& enlarged, const std::string& name, double hscale,
             double vscale, int width, int height) {
  VipsRef reduced;
  VipsImage* current = flat.get();
  if (hscale < 1 || vscale < 1) {
    if (vips_resize(current, reduced.out(), std::min(hscale, 1.0), "vscale", std::min(vscale, 1.0),
                    "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
      FailVips(name);
    }
    current = reduced.get();
  }
  const double h = double(width) / vips_image_get_width(current);
  const double v = double(height) / vips_image_get_height(current);
  VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
  VipsArrayInt* area = vips_array_int_newv(4, 0, 0, width, height);
  const int failed = vips_affine(current, enlarged.out(), h, 0.0, 0.0, v, "interpolate", bicubic,
                                 "idx", 0.5, "idy", 0.5, "odx", -0.5, "ody", -0.5, "oarea", area,
                                 "extend", VIPS_EXTEND_COPY, nullptr);
  vips_area_unref(VIPS_AREA(area));
  g_object_unref(bicubic);
  if (failed != 0) FailVips(name);
}

// The size the picture is brought to before it is framed or cut: the
// scale of each side, rounded to whole pixels as libvips rounds.
struct Sizing {
  double hscale, vscale;
  int width, height;
};

// The shrink of each side is the source's pixels per frame pixel, the
// same on both sides unless stretched: the larger for contain, the
// smaller for cover (each at most the side's pixels, so none goes to 0).
Sizing SizeFor(Fit fit, int width, int height) {
  double h = double(width) / kLogoWidth, v = double(height) / kLogoHeight;
  if (fit == Fit::kContain) h = v = std::max(h, v);
  if (fit == Fit::kCover) h = v = std::min(h, v);
  h = std::min(h, double(width));
  v = std::min(v, double(height));
  auto side = [](int n, double shrink) { return std::max(1, int(std::lround(n / shrink))); };
  return {1 / h, 1 / v, side(width, h), side(height, v)};
}

RgbImage Resample(const VipsRef& flat, const std::string& name, Fit fit) {
  const int width = vips_image_get_width(flat.get()), height = vips_image_get_height(flat.get());
  const Sizing size = SizeFor(fit, width, height);
  VipsRef gathering, resized, sized;
  SourceRange& range = Gathering(flat, gathering, name);
  if (size.hscale > 1 || size.vscale > 1) {
    Enlarge(gathering, resized, name, size.hscale, size.vscale, size.width, size.height);
  } else if (vips_resize(gathering.get(), resized.out(), size.hscale, "vscale", size.vscale,
                         "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
    FailVips(name);
  }
  // What is kept of the resampled picture is known before any pixel is.
  Side across{width, resized.get()->Xsize, 0, 1 / size.hscale};
  Side down{height, resized.get()->Ysize, 0, 1 / size.vscale};
  int kept_width = across.sized, kept_height = down.sized;
  if (fit == Fit::kCover) {
    across.first = std::max(0, (across.sized - kLogoWidth) / 2);
    down.first = std::max(0, (down.sized - kLogoHeight) / 2);
    kept_width = std::min(kept_width, kLogoWidth);
    kept_height = std::min(kept_height, kLogoHeight);
  }
  range.across = SpanOf(across, kept_width);
  range.down = SpanOf(down, kept_height);
  range.low.assign(size_t(kept_width) * kept_height * 3, 255);
  range.high.assign(range.low.size(), 0);
  if (vips_crop(resized.get(), sized.out(), across.first, down.first, kept_width, kept_height,
                nullptr) != 0) {
    FailVips(name);
  }
  return Clamped(sized.get(), range, name);
}

RgbImage Resize(const VipsRef& source, const std::string& name, Fit fit, Rgb background) {
  VipsRef flat, sized;
  Flatten(source, flat, name, background);
  if (fit == Fit::kPixels || fit == Fit::kNone) {
    ScaleByWholePixels(flat, sized, name, fit);
    return Finish(sized.get(), name, fit, background);
  }
  RgbImage resampled = Resample(flat, name, fit);
  VipsRef held(vips_image_new_from_memory(resampled.rgb.data(), resampled.rgb.size(),
                                          resampled.width, resampled.height, 3, VIPS_FORMAT_UCHAR));
  if (held.get() == nullptr) FailVips(name);
  return Finish(held.get(), name, fit, background);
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
