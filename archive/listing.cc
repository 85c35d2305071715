#include "archive/listing.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "archive/compression_methods.h"
#include "archive/member_names.h"

namespace kavrin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The fixed columns before the name: width and alignment of each.
struct Column {
  int width;
  bool right;
};
constexpr std::array<Column, 7> kColumns = {{
    {listing::kSizeColumns, true},  // length
    {8, false},                     // method
    {7, true},                      // size
    {5, true},                      // ratio
    {8, true},                      // date
    {5, true},                      // time
    {listing::kCrcWidth, true},     // CRC-32
}};
constexpr int kGap = 2;

constexpr int ColumnStart(size_t index) {
  int start = 1;
  for (size_t i = 0; i < index; ++i) start += kColumns[i].width + kGap;
  return start;
}
static_assert(ColumnStart(6) == listing::kCrcColumn, "the utility reads the CRC-32 there");

std::string Pad(std::string_view text, const Column& column) {
  std::string padded(text.substr(0, column.width));
  const std::string fill(column.width - padded.size(), ' ');
  return column.right ? fill + padded : padded + fill;
}

// One line from the fixed fields and the name; the name lands on
// listing::kNameColumn whatever the fields hold.
Text Row(const std::array<std::string, 7>& fields, const Text& name) {
  Text line;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    line += Pad(fields[i], kColumns[i]);
    line.append(kGap, ' ');
  }
  line.resize(listing::kNameColumn - 1, ' ');
  line += name;
  line += kLineEnd;
  return line;
}

std::string RatioField(uint64_t size, uint64_t compressed) {
  int64_t percent = 0;
  if (size > 0) {
    const long double saved = 100.0L - 100.0L * compressed / size;
    percent = saved < -99 ? -99 : static_cast<int64_t>(saved);
  }
  return std::to_string(percent) + "%";
}

std::string DateField(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100,
                t.tm_year % 100);
  return text;
}

std::string TimeField(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour % 100, t.tm_min % 100);
  return text;
}

std::string CrcField(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

Text Rule() {
  return Row({"-------", "------", "-------", "-----", "--------", "-----", "--------"}, "----");
}

}  // namespace

std::string SizeField(uint64_t size) {
  if (size <= 9'999'999) return std::to_string(size);
  int exponent = 0;
  uint64_t scaled = size;
  while (scaled >= 100) {
    scaled /= 10;
    ++exponent;
  }
  // Cut, never rounded: rounding up could reach "10.0" and an eighth column.
  char text[16];
  std::snprintf(text, sizeof text, "%d.%dE+%02d", static_cast<int>(scaled / 10),
                static_cast<int>(scaled % 10), exponent + 1);
  return text;
}

Text MemberLine(const MemberEntry& m) {
  return Row({SizeField(m.size), method::ListedName(m.method), SizeField(m.compressed_size),
              RatioField(m.size, m.compressed_size), DateField(m.modified), TimeField(m.modified),
              CrcField(m.crc)},
             m.name);
}

Text ArchiveLine(const Text& archive_name, const Text& comment, bool has_comment) {
  Text line = "Searching ZIP: " + archive_name;
  if (has_comment) {
    Text first = comment.substr(0, comment.find_first_of("\r\n"));
    for (char& c : first) {
      if (static_cast<unsigned char>(c) < 32 && c != '\t') c = '?';
    }
    // The space after the dash stays even before an empty first line: the
    // reader drops one character after the dash. A line it cannot take
    // would fail every run; a cut comment would name the wrong picture.
    const Text shown = " - " + first;
    if (line.size() + shown.size() <= static_cast<size_t>(kMaxTextLength)) line += shown;
  }
  return line + Text(kLineEnd);
}

std::vector<Text> DosNamesOf(const std::vector<MemberEntry>& members) {
  std::vector<Text> shown;
  shown.reserve(members.size());
  for (const MemberEntry& m : members) shown.push_back(m.name);
  return UniqueDosNames(shown);
}

std::vector<MemberEntry> UnderDosNames(std::vector<MemberEntry> members) {
  const std::vector<Text> dos = DosNamesOf(members);
  std::vector<MemberEntry> listed;
  listed.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    if (dos[i].empty()) continue;
    members[i].name = dos[i];
    listed.push_back(std::move(members[i]));
  }
  return listed;
}

Text FormatListing(const Text& archive_line, const std::vector<MemberEntry>& members) {
  Text out = archive_line;
  out += kLineEnd;
  out += Row({"Length", "Method", "Size", "Ratio", "Date", "Time", "CRC-32"}, "Name");
  out += Rule();
  uint64_t total = 0;
  uint64_t total_compressed = 0;
  for (const MemberEntry& m : members) {
    out += MemberLine(m);
    total += m.size;
    total_compressed += m.compressed_size;
  }
  out += Rule();
  const std::string count =
      std::to_string(members.size()) + (members.size() == 1 ? " file" : " files");
  out += Row({SizeField(total), "", SizeField(total_compressed),
              RatioField(total, total_compressed), "", "", ""},
             count);
  return out;
}

}  // namespace kavrin
