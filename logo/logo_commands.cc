#include "logo/logo_commands.h"

namespace kavrin {
namespace {

constexpr OptionSpec kShowOptions[] = {
    {"png", 'o', "OUT", "write the logo to OUT as a PNG file instead (-: standard output)"},
    {"graphics", 'g', "HOW", "auto, kitty, iterm, sixel or blocks (default auto)"},
};

constexpr OptionSpec kMakeCommandOptions[] = {
    {"output", 'o', "NAME.RLE", "the file to write (default: the picture's name as NAME.RLE)"},
    {"force", 'f', "", "replace that file when it exists (never the picture itself)"},
};

constexpr OptionSpec kAddOptions[] = {
    {"name", 'n', "NAME.RLE", "the DOS name in RLE.ZIP (one picture only; replaces a member of that name)"},
};

constexpr LogoCommand kCommands[] = {
    {"make", "IMAGE", "make a logo of a PNG, JPEG, GIF, BMP, WebP or TIFF picture",
     "Fits the picture to 640x480, chooses 16 colours for it and writes a 4-bit\n"
     "run-length bitmap within the budget at the best quality the budget allows;\n"
     "says the bytes against the budget and the quality reached (PSNR, SSIM).\n"
     "Higher is closer: PSNR from 30 dB (blurred PSNR from 35) and SSIM from 0.90\n"
     "look close to the picture; a busy photo in 16 colours may stay below.\n"
     "An existing file is replaced only with --force, and the picture never.\n",
     kMakeCommandOptions, 1, 1, &RunMake, false, true},
    {"add", "IMAGE...", "add pictures to RLE.ZIP, made into logos where they are not",
     "A valid .RLE is taken as it is; any other picture is made as by make. Each gets\n"
     "a DOS name unique in RLE.ZIP (numbered, as SUNSET~1.RLE, when its own is taken;\n"
     "only --name replaces a member) and keeps the picture's file name in its comment.\n"
     "A logo that is byte for byte a member already is not added again. Where there\n"
     "is no RLE.ZIP yet, it is set up: its folder, and the picture WIN.COM shows now\n"
     "first as ORIGINAL.RLE, so that it stays in the rotation.\n",
     kAddOptions, 1, -1, &RunAdd, true, true},
    {"list", "", "the logos in the order the next kavrin runs install them",
     "Shows RLE.ZIP's rotation exactly as the next kavrin run reads it: the names in\n"
     "rotation order with their sizes, the logo the archive comment names, the one\n"
     "WIN.COM holds (found by its bytes), the one the next run installs, and every\n"
     "member left out with the reason.\n",
     {}, 0, 0, &RunList, false},
    {"show", "NAME|FILE", "preview a logo in the terminal, or write it as a PNG",
     "NAME is a member of RLE.ZIP; FILE an .RLE file, or a WIN.COM whose picture is\n"
     "shown. The word WIN.COM alone is the installation's WIN.COM. A FILE that is any\n"
     "other picture shows the logo make would make of it (with the same options),\n"
     "and no file is written. Kitty, iTerm or sixel graphics where the terminal has\n"
     "them, else coloured Unicode blocks; no colour where TERM is dumb.\n",
     kShowOptions, 1, 1, &RunShow, false, true},
    {"next", "NAME", "make the next kavrin run install NAME",
     "Sets RLE.ZIP's comment to the entry before NAME in rotation order. NAME is the\n"
     "name list shows, a member's stored name, or either without its extension, in\n"
     "any letter case, as long as it fits one member (so for show and remove too).\n",
     {}, 1, 1, &RunNext, true},
    {"remove", "NAME...", "take logos out of RLE.ZIP",
     "The rotation goes on with the logo it would have installed next.\n", {}, 1, -1, &RunRemove, true},
    {"restore", "", "put WINCOM.SAV back as WIN.COM",
     "WINCOM.SAV is the WIN.COM kavrin found on its first run; it stays.\n", {}, 0, 0, &RunRestore, true},
    {"check", "", "check every logo in RLE.ZIP; exit status 1 if any fails",
     "Each .RLE member: a bitmap header with 4 bits per pixel and 4-bit run-length\n"
     "compression, at most 640x480, runs that decode cleanly to the end, within the\n"
     "budget, and a name the rotation can reach. An empty rotation is a fault too.\n",
     {}, 0, 0, &RunCheck, false},
};

}  // namespace

std::span<const LogoCommand> LogoCommands() { return kCommands; }

}  // namespace kavrin
