// kavrin-logo show NAME|FILE: the logo in the terminal, or as a PNG file.

#include <unistd.h>

#include <filesystem>

#include "dos/file_error.h"
#include "dos/text.h"
#include "logo/host_file.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/logo_source.h"
#include "logo/make_settings.h"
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

// What is shown: the logo's picture and palette, and for a picture that is
// no logo yet, what make would make of it.
struct Shown {
  Picture picture{0, 0};
  Palette palette{};
  std::string label;
  std::string made;  // make's report line, "" for a logo
};

bool HasRleExtension(const std::string& path) {
  return UpperCase(std::filesystem::path(path).extension().string()) == ".RLE";
}

Shown ShownOf(const Invocation& invocation) {
  const LogoBytes logo = LoadLogo(invocation.installation, invocation.options.operands[0]);
  DecodedRle decoded = DecodeRle(
      std::span(reinterpret_cast<const uint8_t*>(logo.bytes.data()), logo.bytes.size()));
  if (decoded.ok()) {
    return {std::move(decoded.picture), decoded.header.palette, logo.label, ""};
  }
  // A file named as a logo is one that went wrong, not a photo.
  if (!logo.host_file || HasRleExtension(logo.label)) {
    throw LogoError(logo.label + ": not a valid logo: " + decoded.error);
  }
  const MakeOptions options = MakeOptionsFrom(invocation.options, BudgetOf(invocation));
  MadeLogo made = MakeLogo(logo.label, options);
  return {std::move(made.picture), made.palette, logo.label + " made into a logo",
          ReportLine(made.report)};
}

// "-" and /dev/stdout are standard output: a file there cannot be replaced.
bool IsStandardOutput(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

}  // namespace

int RunShow(const LogoContext& context, const Invocation& invocation) {
  const Graphics graphics = GraphicsFor(context, invocation);
  const Shown shown = ShownOf(invocation);
  const std::string made = shown.made.empty() ? "" : " (" + shown.made + ")";
  if (invocation.options.Has("png")) {
    const std::string path = invocation.options.Value("png");
    const std::string png = EncodePng(shown.picture, shown.palette);
    if (IsStandardOutput(path)) {
      context.out.write(png.data(), static_cast<std::streamsize>(png.size()));
      return kExitOk;
    }
    Naming("writing", path, [&] { ReplaceHostFile(path, png); });
    context.out << "Wrote " << path << ": " << shown.label << ", " << shown.picture.width() << "x"
                << shown.picture.height() << ", 16 colours" << made << "\n";
    return kExitOk;
  }
  context.out << RenderPreview(shown.picture, shown.palette, graphics,
                               SizeOfTerminal(STDOUT_FILENO), context.envp);
  if (!shown.made.empty()) context.out << shown.label << ": " << shown.made << "\n";
  return kExitOk;
}

}  // namespace kavrin
