#include "platform/host_console.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>

#include "platform/dos_error.h"

namespace kavrin {

namespace {

// What a PC's text screen shows for 128-255.
constexpr char16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// DEL shows as a house on the PC screen; a terminal would show nothing.
constexpr char16_t kHouse = 0x2302;

void AppendUtf8(char16_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// PC colour order is blue-green-red in bits 0-2; ANSI's is red-green-blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(int foreground, int background) {
  const int fg = (foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground % 8];
  const int bg = (background < 8 ? 40 : 100) + kAnsiOfPc[background % 8];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, HostOp::kWrite);
    done += static_cast<size_t>(n);
  }
}

constexpr size_t kFlushSize = 64 * 1024;

}  // namespace

ConsoleMode DetectConsoleMode(int fd) {
  ConsoleMode mode;
  mode.terminal = ::isatty(fd) == 1;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  mode.utf8 = codeset != nullptr && (::strcasecmp(codeset, "UTF-8") == 0 ||
                                     ::strcasecmp(codeset, "UTF8") == 0);
  return mode;
}

std::string Cp437ToUtf8(const Text& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c >= 0x80) {
      AppendUtf8(kUpperHalf[c - 0x80], out);
    } else if (c == 0x7F) {
      AppendUtf8(kHouse, out);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

HostConsole::~HostConsole() {
  try {
    if (coloured_ && mode_.terminal) buffer_ += "\x1b[0m";
    Flush();
  } catch (const DosError&) {
    // Nowhere left to report a console that cannot be written.
  }
}

void HostConsole::Write(const Text& bytes) {
  const std::string converted = mode_.utf8 ? Cp437ToUtf8(bytes) : bytes;
  bool line_ended = false;
  for (char c : converted) {
    if (c == '\n') {
      if (!mode_.terminal) buffer_ += '\r';
      line_ended = true;
    }
    buffer_ += c;
  }
  if ((line_ended && mode_.terminal) || buffer_.size() >= kFlushSize) Flush();
}

void HostConsole::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 15) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  if (!mode_.terminal) return;
  buffer_ += Sgr(foreground, background);
  coloured_ = true;
}

// The bytes leave the buffer before they are written: after a failed write
// the next message is not held up behind the same failing bytes.
void HostConsole::Flush() {
  std::string pending;
  pending.swap(buffer_);
  WriteAll(fd_, pending);
}

}  // namespace kavrin
