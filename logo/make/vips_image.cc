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
    // A decoder's warnings ("not enough data", "error in tile 0 x 0") would
    // reach the user in the library's words, several to one fault; the
    // error that follows says it once (FailVips).
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* allowed :
         {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif",
          "VipsForeignLoadWebp", "VipsForeignLoadTiff", "VipsForeignLoadMagickBuffer"}) {
      vips_operation_block_set(allowed, FALSE);
    }
  });
}

// The file was taken as one of the six formats before libvips saw it, so
// what libvips says then ("vipspng: libpng read error", "gifload:
// Unexpected end of GIF source data") is about the data; it is said in
// our words, not the decoder's.
void FailVips(const std::string& name, const std::string& otherwise) {
  const bool said = vips_error_buffer()[0] != '\0';
  vips_error_clear();
  throw MakeError("cannot read " + name + ": " +
                  (said ? "its picture data is damaged or cut short" : otherwise));
}

}  // namespace kavrin
