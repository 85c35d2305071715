#pragma once
// What the units that call libvips share: starting it, owning an image
// reference, and the error that names the file.

#include <vips/vips.h>

#include <string>

namespace kavrin {

// Starts libvips once in the process, with every loader blocked but those
// of the formats kavrin-logo reads (PictureLoader). MakeError when it fails.
void StartVips();

// Owns one libvips image reference.
class VipsRef {
 public:
  VipsRef() = default;
  explicit VipsRef(VipsImage* image) : image_(image) {}
  VipsRef(const VipsRef&) = delete;
  VipsRef& operator=(const VipsRef&) = delete;
  VipsRef(VipsRef&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  VipsRef& operator=(VipsRef&& other) noexcept {
    std::swap(image_, other.image_);
    return *this;
  }
  ~VipsRef() {
    if (image_ != nullptr) g_object_unref(image_);
  }
  VipsImage** out() { return &image_; }
  VipsImage* get() const { return image_; }

 private:
  VipsImage* image_ = nullptr;
};

// Throws MakeError "cannot read <name>: <reason>": that its data is damaged
// or cut short when libvips said why (its error buffer, which it clears),
// else `otherwise`.
[[noreturn]] void FailVips(const std::string& name,
                           const std::string& otherwise = "not a picture libvips can read");

}  // namespace kavrin
