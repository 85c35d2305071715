#include "kavrin/catalogue/listing_reader.h"

#include <cstring>

#include "dos/listing_columns.h"
#include "kavrin/platform/command_runner.h"
#include "kavrin/platform/file_checks.h"
#include "kavrin/platform/value.h"
#include "kavrin/run/basic_text.h"

namespace kavrin {

namespace {

constexpr int64_t kDashFrom = 14;
constexpr int64_t kBaseNameLength = 8;
const Text kListingFile = "temp.$$$";

// Pipes, redirections and wildcards would change what the commands do. Path
// separators, a drive colon and ".." would let the extraction, the rebuild
// and the deletion reach outside the current directory. NUL is the null
// device: extracting it writes nothing and the rebuild would make a WIN.COM
// without a picture.
bool IsUnsafeName(const Text& name) {
  return name.find_first_of("|<>*?\\/:") != Text::npos || name.find("..") != Text::npos ||
         name == "NUL";
}

// Eight hex digits, else no CRC-32 at all: a line from another tool.
std::optional<uint32_t> CrcField(const Text& field) {
  if (field.size() != listing::kCrcWidth) return std::nullopt;
  uint32_t crc = 0;
  for (const char c : field) {
    const char* digits = "0123456789ABCDEF";
    const char* at = c == '\0' ? nullptr : std::strchr(digits, c);
    if (at == nullptr) return std::nullopt;
    crc = crc << 4 | static_cast<uint32_t>(at - digits);
  }
  return crc;
}

ListingLine MemberLine(const Text& line, int64_t extension_at) {
  int64_t start = extension_at - 1;
  while (start >= 1 && line[start - 1] != ' ') --start;
  // With no space to its left the name runs from column 1; the listing tool
  // never writes such a line.
  const Text name = Mid(line, start + 1, extension_at - 1 - start);
  ListingLine result;
  if (IsUnsafeName(name)) {
    result.kind = ListingLine::Kind::kLeftOut;
    return result;
  }
  result.kind = ListingLine::Kind::kMember;
  result.entry = Left(Join(name, Text(kBaseNameLength, ' ')), kBaseNameLength) + ".RLE";
  result.size = Val(Left(line, listing::kSizeColumns));
  result.crc = CrcField(Mid(line, listing::kCrcColumn, listing::kCrcWidth));
  return result;
}

// The name and the listed size and CRC-32 of a member the catalogue took.
void RecordListed(const ListingLine& member, RunState& state) {
  Text name = member.entry;
  std::erase(name, ' ');
  state.Listed.emplace(name, ListedMember{static_cast<uint64_t>(member.size), member.crc});
}

void PrintOversize(const ListingLine& member, Printer& printer) {
  printer.PrintText(member.entry);
  printer.PrintText(" filesize of ");
  printer.PrintNumber(member.size);
  printer.PrintText(" greater than 47608: skipping");
  printer.EndLine();
}

// UpperCase without a copy of every line.
void UpperCaseInPlace(Text& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

ListingLine ClassifyLine(const Text& line) {
  if (Instr(1, line, "SEARCHING ZIP:") > 0) {
    const int64_t dash = Instr(kDashFrom, line, "-");
    if (dash > 0) {
      ListingLine result;
      result.kind = ListingLine::Kind::kArchive;
      // A dash as the last character asks for -1 characters: 5.
      result.comment = Right(line, static_cast<int64_t>(line.size()) - dash - 1);
      return result;
    }
  }
  const int64_t extension_at = Instr(listing::kNameColumn, line, ".RLE");
  if (extension_at == 0) return ListingLine{};
  return MemberLine(line, extension_at);
}

LineEffect TakeListingLine(const ListingLine& line, int capacity, CatalogueList& catalogue,
                           Text& remembered_logo) {
  switch (line.kind) {
    case ListingLine::Kind::kOther:
      return LineEffect::kIgnored;
    case ListingLine::Kind::kArchive:
      remembered_logo = line.comment;  // a later archive line replaces an earlier one
      return LineEffect::kComment;
    case ListingLine::Kind::kLeftOut:
      return LineEffect::kRefused;
    case ListingLine::Kind::kMember:
      break;
  }
  if (line.size > SizeLimit) return LineEffect::kOversize;
  // Members past the capacity are dropped without a word.
  if (catalogue.count() + 1 > capacity) return LineEffect::kPastCapacity;
  catalogue.entries.push_back(line.entry);
  return LineEffect::kTaken;
}

// The listing command empties and fills the file through whatever stands
// under its name, so a link there is refused before it runs; the reading
// looks again, as something may have taken the file's place meanwhile.
void ListArchive(const Settings& settings, Services& services) {
  RefuseScratch(services.files, kListingFile);
  RunCommand("pkunzip -v " + settings.LogoDir + "rle.zip > " + kListingFile, services.console,
             services.runner);
}

void OpenListing(RunState& state, Services& services) {
  RefuseScratch(services.files, kListingFile);
  const int channel = services.files.FreeFile();
  services.files.Open(kListingFile, OpenMode::kInput, channel);
  state.ListingChannel = channel;
}

void ReadListing(const Settings& settings, RunState& state, Services& services,
                 Printer& printer) {
  Files& files = services.files;
  const int channel = state.ListingChannel;
  while (!files.AtEnd(channel)) {
    Text text = files.ReadLine(channel);
    UpperCaseInPlace(text);
    const ListingLine line = ClassifyLine(text);
    const LineEffect effect =
        TakeListingLine(line, state.CatalogueCapacity, state.Catalogue, state.RememberedLogo);
    if (effect == LineEffect::kTaken) RecordListed(line, state);
    if (effect == LineEffect::kOversize && !settings.QuietMode) PrintOversize(line, printer);
  }
  files.Close(channel);
  state.ListingChannel = 0;
}

}  // namespace kavrin
