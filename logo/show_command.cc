// kavrin-logo show NAME|FILE: the logo in the terminal, or as a PNG file.

#include <unistd.h>

#include "dos/file_error.h"
#include "logo/host_file.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/logo_source.h"
#include "logo/png_image.h"
#include "logo/terminal_preview.h"
#include "rle/rle_decoder.h"

namespace kavrin {
namespace {

Graphics GraphicsFor(const LogoContext& context, const Invocation& invocation) {
  const std::string asked = invocation.options.Value("graphics", "auto");
  Graphics graphics = Graphics::kBlocks;
  if (asked == "auto") return context.out_is_terminal ? DetectGraphics(context.envp) : graphics;
  if (!ParseGraphics(asked, graphics)) {
    throw std::invalid_argument("--graphics wants auto, kitty, iterm, sixel or blocks, not '" +
                                asked + "'");
  }
  return graphics;
}

}  // namespace

int RunShow(const LogoContext& context, const Invocation& invocation) {
  const Graphics graphics = GraphicsFor(context, invocation);
  const LogoBytes logo = LoadLogo(invocation.installation, invocation.options.operands[0]);
  const DecodedRle decoded = DecodeRle(
      std::span(reinterpret_cast<const uint8_t*>(logo.bytes.data()), logo.bytes.size()));
  if (!decoded.ok()) throw LogoError(logo.label + ": not a valid logo: " + decoded.error);
  if (invocation.options.Has("png")) {
    const std::string path = invocation.options.Value("png");
    const std::string png = EncodePng(decoded.picture, decoded.header.palette);
    Naming("writing", path, [&] { ReplaceHostFile(path, png); });
    context.out << "Wrote " << path << ": " << logo.label << ", " << decoded.picture.width()
                << "x" << decoded.picture.height() << ", 16 colours\n";
    return kExitOk;
  }
  context.out << RenderPreview(decoded.picture, decoded.header.palette, graphics,
                               SizeOfTerminal(STDOUT_FILENO), context.envp);
  return kExitOk;
}

}  // namespace kavrin
