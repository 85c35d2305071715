/*
 * Converts text both ways between code page 437 and UTF-8 through one table of the upper 128
 * bytes, indexed directly on the way out and searched on the way back. UTF-8 input goes through a
 * single strict decoder, shared by the conversions into the code page and the well-formedness
 * check, so they agree on what is malformed. Utf8ToCp437 marks what it cannot convert, while
 * HostTextToCp437 gives the whole input back instead. Nothing is kept between calls.
 */
#include "dos/cp437.h"

#include <strings.h>

#include <array>
#include <cstdint>
#include <optional>

namespace kavrin {
namespace {

// The upper half of the code page (0x80 to 0xFF) as Unicode code points.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// DEL shows as a house on the PC screen; a terminal would show nothing.
constexpr char32_t kHouse = 0x2302;

// Three bytes are the longest form needed, since callers pass only table entries and kHouse, all
// below 0x10000. The house, 0x2302, comes out as E2 8C 82.
void AppendUtf8(char32_t code, std::string& out) {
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

// A '?' result is ambiguous: it stands for a real question mark as well as for no match. The house
// is not in the table, so a DEL shown by Cp437ToUtf8 does not convert back.
char ToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<char>(code_point);
  for (size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Length of the sequence a lead byte opens, 0 for a byte that cannot lead.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only open overlong forms, and leads above F4 only code points past 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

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

namespace {

// The code point of the one well-formed UTF-8 sequence at the start of
// utf8, and its length; nullopt for a malformed one (overlong forms and
// surrogates included).
struct Decoded {
  char32_t code_point;
  size_t length;
};
// The input must not be empty, as the lead byte is read before any length check.
std::optional<Decoded> DecodeOne(std::string_view utf8) {
  const auto lead = static_cast<uint8_t>(utf8[0]);
  const int length = SequenceLength(lead);
  if (length == 0 || static_cast<size_t>(length) > utf8.size()) return std::nullopt;
  // The shift leaves the lead's payload bits: for C3 84, 0x7F >> 2 is 0x1F, giving 3, and the loop
  // then makes 0xC4. A single byte skips the mask, which would cut bit 6.
  char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(utf8[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length, this catches overlong forms the lead byte lets through: E0 80 AF decodes to
  // 0x2F, below 0x800.
  if (code_point < smallest[length] || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
      code_point > 0x10FFFF) {
    return std::nullopt;
  }
  return Decoded{code_point, static_cast<size_t>(length)};
}

bool AllAscii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool WellFormedUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const std::optional<Decoded> one = DecodeOne(bytes.substr(i));
    if (!one) return false;
    i += one->length;
  }
  return true;
}

}  // namespace

Text Utf8ToCp437(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    // A malformed sequence costs its lead byte alone.
    const std::optional<Decoded> one = DecodeOne(utf8.substr(i));
    out += one ? ToCp437(one->code_point) : '?';
    i += one ? one->length : 1;
  }
  return out;
}

bool HostTextIsUtf8(const char* const* envp) {
  // Names form the outer loop so that their priority decides, not the order of the environment.
  for (const std::string_view name : {"LC_ALL=", "LC_CTYPE=", "LANG="}) {
    for (const char* const* e = envp; e != nullptr && *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (!entry.starts_with(name) || entry.size() == name.size()) continue;
      const std::string value(entry.substr(name.size()));
      const size_t dot = value.find('.');
      if (dot == std::string::npos) return false;
      // In "de_DE.UTF-8@euro" the dot is at 5 and the '@' at 11, so five characters are taken.
      // Without an '@' the count is huge and substr stops at the end.
      const std::string codeset = value.substr(dot + 1, value.find('@', dot) - dot - 1);
      return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
    }
  }
  return false;
}

Text HostTextToCp437(std::string_view host) {
  if (AllAscii(host)) return Text(host);
  Text out;
  for (size_t i = 0; i < host.size();) {
    const std::optional<Decoded> one = DecodeOne(host.substr(i));
    const char byte = one ? ToCp437(one->code_point) : '?';
    // The code point tells a typed '?' from a failed lookup. Returning host drops the partial
    // output, so no name ends up half converted.
    if (!one || (byte == '?' && one->code_point != U'?')) return Text(host);
    out += byte;
    i += one->length;
  }
  return out;
}

// Unlike on the screen, 0x7F stays a plain byte here.
std::string Cp437NameToHost(const Text& name) {
  if (AllAscii(name) || WellFormedUtf8(name)) return name;
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x80) {
      AppendUtf8(kUpperHalf[c - 0x80], out);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace kavrin
