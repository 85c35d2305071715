#include "samplegen/stand_in_pieces.h"

#include <string_view>

namespace kavrin {
namespace {

constexpr uint16_t kComLoadOffset = 0x100;  // DOS loads a .COM after its PSP
constexpr std::string_view kLoaderMessage = "Kavrin stand-in loader - not Windows\r\n$";
constexpr std::string_view kLogoRoutineText =
    "Kavrin stand-in logo routine - not Windows.\r\n"
    "Made by kavrin-samplegen for the sample drive; holds no code.\r\n\x1A";

void Append(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> StandInLoader() {
  std::vector<uint8_t> code = {
      0xB4, 0x09,        // mov ah, 9      ; print the '$'-terminated string at DS:DX
      0xBA, 0x00, 0x00,  // mov dx, message (patched below)
      0xCD, 0x21,        // int 21h
      0xB8, 0x00, 0x4C,  // mov ax, 4C00h  ; exit with code 0
      0xCD, 0x21,        // int 21h
  };
  const uint16_t message = kComLoadOffset + code.size();
  code[3] = message & 0xFF;
  code[4] = message >> 8;
  Append(code, kLoaderMessage);
  return code;
}

std::vector<uint8_t> StandInLogoRoutine() {
  std::vector<uint8_t> bytes;
  Append(bytes, kLogoRoutineText);
  return bytes;
}

}  // namespace kavrin
