// Fuzzes the listing reader: any listing text gives 12-character entries
// that hold no folder, drive, pipe, redirection or wildcard (so no command
// made from them can reach outside the current directory), or a DOS error.

#include <cstdlib>
#include <cstring>
#include <string>

#include "kavrin/catalogue/listing_reader.h"
#include "dos/dos_error.h"
#include "kavrin/platform/line_reader.h"

namespace {

void CheckEntry(const kavrin::Text& entry) {
  if (entry.size() != 12 || entry.compare(8, 4, ".RLE") != 0) abort();
  for (const char c : entry.substr(0, 8))
    if (std::strchr("|<>*?\\/:", c) || c == '\0') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0;
  kavrin::LineReader reader([&](char* buffer, size_t room) {
    const size_t n = std::min(room, size - offset);
    std::memcpy(buffer, data + offset, n);
    offset += n;
    return n;
  });
  try {
    while (!reader.AtEnd()) {
      const kavrin::ListingLine line = kavrin::ClassifyLine(kavrin::UpperCase(reader.ReadLine()));
      if (line.kind == kavrin::ListingLine::Kind::kMember) CheckEntry(line.entry);
    }
  } catch (const kavrin::DosError&) {
  }
  return 0;
}
