#include "kavrin/catalogue/listing_reader.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "dos/listing_columns.h"
#include "kavrin/platform/command_runner.h"
#include "kavrin/platform/file_checks.h"
#include "kavrin/platform/value.h"
#include "dos/dos_error.h"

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
constexpr std::array<bool, 256> kUnsafeByte = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("|<>*?\\/:")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsUnsafeName(std::string_view name) {
  for (const char c : name)
    if (kUnsafeByte[static_cast<unsigned char>(c)]) return true;
  return name.find("..") != std::string_view::npos || name == "NUL";
}

// The value of each upper-case hex digit, -1 for every other byte.
constexpr std::array<int8_t, 256> kHexDigit = [] {
  std::array<int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= '0' && c <= '9' ? static_cast<int8_t>(c - '0')
               : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                      : int8_t{-1};
  }
  return table;
}();

// Eight hex digits, else no CRC-32 at all: a line from another tool.
std::optional<uint32_t> CrcField(std::string_view field) {
  if (field.size() != listing::kCrcWidth) return std::nullopt;
  uint32_t crc = 0;
  for (const char c : field) {
    const int digit = kHexDigit[static_cast<unsigned char>(c)];
    if (digit < 0) return std::nullopt;
    crc = crc << 4 | static_cast<uint32_t>(digit);
  }
  return crc;
}

// VAL of the size columns. The listing tool writes spaces and digits there,
// which are read here without a copy; anything else goes through VAL. Seven
// digits are below 2^24, so the single is exact either way.
float SizeOf(std::string_view field) {
  size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  uint32_t value = 0;
  const size_t digits_from = at;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint32_t>(field[at] - '0');
  }
  if (at == field.size() && at > digits_from) return static_cast<float>(value);
  return Val(Text(field));
}

// The part of line from 1-based column `from` on; empty past its end.
std::string_view From(std::string_view line, int64_t from) {
  const auto at = static_cast<size_t>(from - 1);
  return at < line.size() ? line.substr(at) : std::string_view();
}

// The 1-based column where pattern first stands at or after column from; 0
// when nowhere.
int64_t Find(std::string_view line, int64_t from, std::string_view pattern) {
  const size_t found = From(line, from).find(pattern);
  return found == std::string_view::npos ? 0 : from + static_cast<int64_t>(found);
}

ListingLine MemberLine(std::string_view line, int64_t extension_at) {
  const auto extension = static_cast<size_t>(extension_at - 1);
  size_t start = line.rfind(' ', extension == 0 ? std::string_view::npos : extension - 1);
  // With no space to its left the name runs from column 1; the listing tool
  // never writes such a line.
  start = start == std::string_view::npos || extension == 0 ? 0 : start + 1;
  const std::string_view name = line.substr(start, extension - start);
  ListingLine result;
  if (IsUnsafeName(name)) {
    result.kind = ListingLine::Kind::kLeftOut;
    return result;
  }
  // Padding the name to eight joins it with eight spaces, which fails as
  // any text past the limit does.
  if (static_cast<int64_t>(name.size()) + kBaseNameLength > kMaxTextLength) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  result.kind = ListingLine::Kind::kMember;
  result.entry.reserve(kBaseNameLength + 4);
  result.entry.append(name.substr(0, kBaseNameLength));
  result.entry.resize(kBaseNameLength, ' ');
  result.entry += ".RLE";
  result.size = SizeOf(line.substr(0, listing::kSizeColumns));
  result.crc = CrcField(From(line, listing::kCrcColumn).substr(0, listing::kCrcWidth));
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

// Once the catalogue is full, only an archive line (the remembered logo)
// and a member over the size limit (its notice) change anything: a line
// that is neither is passed over without its name, entry and CRC-32 being
// taken apart. So is none that ClassifyLine could fail on: an archive line,
// or one whose name would pass the text limit when padded.
bool ChangesNothingOnceFull(std::string_view line) {
  return line.size() + kBaseNameLength <= static_cast<size_t>(kMaxTextLength) &&
         line.find("SEARCHING ZIP:") == std::string_view::npos &&
         SizeOf(line.substr(0, listing::kSizeColumns)) <= SizeLimit;
}

}  // namespace

// Read in place: a listing of many members is many lines, and only a
// member's entry and an archive line's comment are kept.
ListingLine ClassifyLine(std::string_view line) {
  if (line.find("SEARCHING ZIP:") != std::string_view::npos) {
    const int64_t dash = Find(line, kDashFrom, "-");
    if (dash > 0) {
      ListingLine result;
      result.kind = ListingLine::Kind::kArchive;
      // A dash as the last character asks for -1 characters: 5.
      const int64_t length = static_cast<int64_t>(line.size()) - dash - 1;
      if (length < 0) ThrowDos(dos::kIllegalFunctionCall);
      result.comment = Text(line.substr(line.size() - static_cast<size_t>(length)));
      return result;
    }
  }
  const int64_t extension_at = Find(line, listing::kNameColumn, ".RLE");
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
  const int channel = services.files.FreeFile();
  services.files.OpenScratch(kListingFile, channel);
  state.ListingChannel = channel;
}

void ReadListing(const Settings& settings, RunState& state, Services& services,
                 Printer& printer) {
  Files& files = services.files;
  const int channel = state.ListingChannel;
  Text text;
  while (!files.AtEnd(channel)) {
    files.ReadLine(channel, text);
    UpperCaseInPlace(text);
    if (state.Catalogue.count() >= state.CatalogueCapacity && ChangesNothingOnceFull(text)) continue;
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
