#include "logo/terminal_preview.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

#include "logo/make/rgb_image.h"

namespace kavrin {
namespace {

struct Unref {
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

Owned<ChafaTermInfo> TermInfo(char** envp) {
  return Owned<ChafaTermInfo>(chafa_term_db_detect(chafa_term_db_get_default(), envp));
}

// The terminal's own sequences where chafa knows them, and the common ones
// (direct colour among them) where it does not: many terminals that show
// colour name themselves only "xterm".
Owned<ChafaTermInfo> PrintingTermInfo(char** envp) {
  Owned<ChafaTermInfo> info = TermInfo(envp);
  const Owned<ChafaTermInfo> fallback(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  chafa_term_info_supplement(info.get(), fallback.get());
  return info;
}

// A terminal that says it is dumb takes no escape sequences at all: the
// picture is drawn in its own characters' shapes, without colour.
bool IsDumb(char** envp) {
  for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry) == "TERM=dumb") return true;
  return false;
}

// The canvas's characters alone, row by row: printing needs sequences that
// such a terminal description does not have.
std::string PlainText(ChafaCanvas* canvas, int columns, int rows) {
  std::string text;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      char utf8[6];
      text.append(utf8, g_unichar_to_utf8(chafa_canvas_get_char_at(canvas, x, y), utf8));
    }
    text += '\n';
  }
  return text;
}

ChafaPixelMode PixelModeOf(Graphics graphics) {
  switch (graphics) {
    case Graphics::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case Graphics::kIterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    case Graphics::kSixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case Graphics::kBlocks:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

}  // namespace

bool ParseGraphics(std::string_view word, Graphics& graphics) {
  constexpr std::pair<std::string_view, Graphics> kWords[] = {
      {"kitty", Graphics::kKitty}, {"iterm", Graphics::kIterm},
      {"sixel", Graphics::kSixel}, {"blocks", Graphics::kBlocks}};
  for (const auto& [name, value] : kWords) {
    if (word == name) {
      graphics = value;
      return true;
    }
  }
  return false;
}

// Kitty's and iTerm's protocols carry the picture's own pixels; sixels are
// close behind; blocks are what every colour terminal can show.
Graphics DetectGraphics(char** envp) {
  const Owned<ChafaTermInfo> info = TermInfo(envp);
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return Graphics::kKitty;
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return Graphics::kIterm;
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS)) return Graphics::kSixel;
  return Graphics::kBlocks;
}

TerminalSize SizeOfTerminal(int fd) {
  TerminalSize size;
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return size;
  size.columns = ws.ws_col;
  size.rows = ws.ws_row;
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    size.cell_width = ws.ws_xpixel / ws.ws_col;
    size.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  return size;
}

std::string RenderPreview(const Picture& picture, const Palette& palette, Graphics graphics,
                          const TerminalSize& size, char** envp) {
  // Without pixel sizes a cell is taken as twice as tall as it is wide.
  const int cell_width = size.cell_width > 0 ? size.cell_width : 10;
  const int cell_height = size.cell_height > 0 ? size.cell_height : 20;
  gint columns = size.columns;
  gint rows = size.rows > 2 ? size.rows - 1 : 1;  // a line left for the prompt
  chafa_calc_canvas_geometry(picture.width(), picture.height(), &columns, &rows,
                             static_cast<gfloat>(cell_width) / cell_height, FALSE, FALSE);

  const bool colour = graphics != Graphics::kBlocks || !IsDumb(envp);
  const Owned<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
  chafa_canvas_config_set_pixel_mode(config.get(), PixelModeOf(graphics));
  chafa_canvas_config_set_canvas_mode(config.get(),
                                      colour ? CHAFA_CANVAS_MODE_TRUECOLOR : CHAFA_CANVAS_MODE_FGBG);
  const Owned<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  chafa_symbol_map_add_by_tags(
      symbols.get(), colour ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                           CHAFA_SYMBOL_TAG_SPACE |
                                                           CHAFA_SYMBOL_TAG_SOLID)
                            : CHAFA_SYMBOL_TAG_ASCII);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

  const Owned<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  const RgbImage rgb = Render(picture, palette);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, rgb.rgb.data(), picture.width(),
                               picture.height(), picture.width() * 3);
  if (!colour) return PlainText(canvas.get(), columns, rows);
  const Owned<ChafaTermInfo> info = PrintingTermInfo(envp);
  GString* printed = chafa_canvas_print(canvas.get(), info.get());
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  // Symbols leave the last colour set; the next prompt should not get it.
  if (graphics == Graphics::kBlocks) out += "\x1b[0m";
  return out + "\n";
}

}  // namespace kavrin
