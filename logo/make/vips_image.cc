#include "logo/make/vips_image.h"

#include <mutex>

#include "logo/make/make_error.h"

namespace kavrin {

// No loader runs but those of the six formats, whatever the file claims to
// be: libvips would otherwise hand SVG to librsvg (which follows a
// drawing's references to other files) and anything else to ImageMagick.
void StartVips() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("kavrin-logo") != 0) throw MakeError("cannot start libvips");
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* allowed :
         {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif",
          "VipsForeignLoadWebp", "VipsForeignLoadTiff", "VipsForeignLoadMagickBuffer"}) {
      vips_operation_block_set(allowed, FALSE);
    }
  });
}

void FailVips(const std::string& name, const std::string& otherwise) {
  std::string reason = vips_error_buffer();
  vips_error_clear();
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  if (const size_t line = reason.find('\n'); line != std::string::npos) reason.resize(line);
  if (reason.empty()) reason = otherwise;
  throw MakeError("cannot read " + name + ": " + reason);
}

}  // namespace kavrin
