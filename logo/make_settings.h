#pragma once
// The options of make and add, read into the logo maker's settings. Pure.

#include <optional>
#include <string>
#include <string_view>

#include "logo/make/make_logo.h"
#include "logo/options.h"

namespace kavrin {

// The options of every command that makes logos of pictures (make, add,
// show), after its own.
inline constexpr OptionSpec kMakeOptions[] = {
    {"fit", '\0', "HOW",
     "contain (whole picture, letterboxed), cover (cropped) or stretch;\n"
     "for icons and pixel art smaller than 640x480: pixels (each pixel a\n"
     "square of whole pixels, as large as fits, unblurred) or none (as it is,\n"
     "centred)"},
    {"background", '\0', "COLOUR", "letterbox colour: #RRGGBB or a name (default black)"},
    {"palette", '\0', "WHICH", "auto (chosen for the picture) or vga (the 16 VGA colours)"},
    {"plain", '\0', "", "no error carried between pixels: sharper edges, flatter gradients"},
    {"dither", '\0', "", "error carried everywhere, flat colour too (by default: only where\n"
                         "the picture is not flat colour, and not at all when most of it is)"},
};


// "#RRGGBB", "RRGGBB", "#RGB" or a colour name ("black", "white", "navy",
// ...); nullopt for anything else.
std::optional<Rgb> ParseColour(std::string_view text);

// MakeOptions from --fit, --background, --palette, --plain and --dither,
// with budget.
// Throws std::invalid_argument saying which value is wrong.
MakeOptions MakeOptionsFrom(const ParsedOptions& options, size_t budget);

// Pure. What a made logo reached, for people: bytes against the budget,
// PSNR and SSIM, and when the error was carried, blurred PSNR and on how
// much of the picture.
std::string ReportLine(const LogoReport& report);

// Pure. The DOS name a picture file gets by default: its name's 8.3 form
// with the extension .RLE ("Sunset at sea.jpg" -> "SUNSETAT.RLE"); "" when
// nothing of the name is left.
std::string LogoNameFor(const std::string& image_path);

}  // namespace kavrin
