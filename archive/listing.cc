#include "archive/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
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
static_assert(ColumnStart(kColumns.size()) - kGap < listing::kNameColumn,
              "the last field ends before a space and the name");

// One line from the fixed fields and the name, appended to out; the name
// lands on listing::kNameColumn whatever the fields hold, each field in its
// column cut to its width. A listing of many members is mostly these lines,
// so the columns are laid out in one buffer of spaces, appended at once.
void AppendRow(Text& out, const std::array<std::string_view, 7>& fields, std::string_view name) {
  std::array<char, listing::kNameColumn - 1> row;
  row.fill(' ');
  size_t at = 0;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    const auto width = static_cast<size_t>(kColumns[i].width);
    const size_t shown = std::min(fields[i].size(), width);
    std::memcpy(row.data() + at + (kColumns[i].right ? width - shown : 0), fields[i].data(), shown);
    at += width + kGap;
  }
  out.append(row.data(), row.size());
  out += name;
  out += kLineEnd;
}

// Fields are made in small buffers of their own.
using Field = std::array<char, 24>;

// Zero-padded to width (which the digits of value may pass).
std::string_view Digits(Field& field, uint64_t value, int base = 10, size_t width = 0) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value, base).ptr;
  const auto length = static_cast<size_t>(end - digits.data());
  const size_t zeros = length < width ? width - length : 0;
  std::memset(field.data(), '0', zeros);
  std::memcpy(field.data() + zeros, digits.data(), length);
  return {field.data(), zeros + length};
}

std::string_view RatioField(Field& field, uint64_t size, uint64_t compressed) {
  int64_t percent = 0;
  if (size > 0) {
    const long double saved = 100.0L - 100.0L * compressed / size;
    percent = saved < -99 ? -99 : static_cast<int64_t>(saved);
  }
  char* p = field.data();
  if (percent < 0) *p++ = '-';
  p = std::to_chars(p, field.data() + field.size() - 1, percent < 0 ? -percent : percent).ptr;
  *p++ = '%';
  return {field.data(), static_cast<size_t>(p - field.data())};
}

// Two digits of each of three numbers, joined by sep: "mm-dd-yy", "hh:mm".
std::string_view Pairs(Field& field, std::initializer_list<int> numbers, char sep) {
  char* p = field.data();
  for (const int n : numbers) {
    if (p != field.data()) *p++ = sep;
    const int two = ((n % 100) + 100) % 100;
    *p++ = static_cast<char>('0' + two / 10);
    *p++ = static_cast<char>('0' + two % 10);
  }
  return {field.data(), static_cast<size_t>(p - field.data())};
}

std::string_view SizeField(Field& field, uint64_t size) {
  if (size <= 9'999'999) return Digits(field, size);
  int exponent = 0;
  uint64_t scaled = size;
  while (scaled >= 100) {
    scaled /= 10;
    ++exponent;
  }
  // Cut, never rounded: rounding up could reach "10.0" and an eighth column.
  const int written = std::snprintf(field.data(), field.size(), "%d.%dE+%02d",
                                    static_cast<int>(scaled / 10), static_cast<int>(scaled % 10),
                                    exponent + 1);
  return {field.data(), static_cast<size_t>(written)};
}

void AppendRule(Text& out) {
  AppendRow(out, {"-------", "------", "-------", "-----", "--------", "-----", "--------"}, "----");
}

void AppendMemberLine(Text& out, const MemberEntry& m) {
  Field size, compressed, ratio, date, time, crc;
  AppendRow(out,
            {SizeField(size, m.size), method::ListedName(m.method),
             SizeField(compressed, m.compressed_size), RatioField(ratio, m.size, m.compressed_size),
             Pairs(date, {m.modified.tm_mon + 1, m.modified.tm_mday, m.modified.tm_year}, '-'),
             Pairs(time, {m.modified.tm_hour, m.modified.tm_min}, ':'),
             Digits(crc, m.crc, 16, listing::kCrcWidth)},
            m.name);
}

}  // namespace

std::string SizeField(uint64_t size) {
  Field field;
  return std::string(SizeField(field, size));
}

Text MemberLine(const MemberEntry& m) {
  Text line;
  AppendMemberLine(line, m);
  return line;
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
  size_t kept = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (dos[i].empty()) continue;
    members[i].name = dos[i];
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.resize(kept);
  return members;
}

namespace {

// Handed on a piece at a time: the listing of a large archive is never
// held whole.
class ListingWriter {
 public:
  ListingWriter(const Text& archive_line, const std::function<void(std::string_view)>& sink)
      : sink_(sink), out_(archive_line) {
    out_.reserve(kPiece + listing::kNameColumn + kMaxTextLength);
    out_ += kLineEnd;
    AppendRow(out_, {"Length", "Method", "Size", "Ratio", "Date", "Time", "CRC-32"}, "Name");
    AppendRule(out_);
  }

  void Add(const MemberEntry& m) {
    AppendMemberLine(out_, m);
    total_ += m.size;
    total_compressed_ += m.compressed_size;
    ++count_;
    if (out_.size() >= kPiece) {
      sink_(out_);
      out_.clear();
    }
  }

  void Finish() {
    AppendRule(out_);
    const std::string count = std::to_string(count_) + (count_ == 1 ? " file" : " files");
    Field size, compressed, ratio;
    AppendRow(out_,
              {SizeField(size, total_), "", SizeField(compressed, total_compressed_),
               RatioField(ratio, total_, total_compressed_), "", "", ""},
              count);
    sink_(out_);
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  const std::function<void(std::string_view)>& sink_;
  Text out_;
  uint64_t total_ = 0;
  uint64_t total_compressed_ = 0;
  size_t count_ = 0;
};

}  // namespace

void WriteListing(const Text& archive_line, const std::vector<MemberEntry>& members,
                  const std::function<void(std::string_view)>& sink) {
  ListingWriter writer(archive_line, sink);
  for (const MemberEntry& m : members) writer.Add(m);
  writer.Finish();
}

void WriteListing(const Text& archive_line, size_t count,
                  const std::function<MemberEntry(size_t)>& member,
                  const std::function<void(std::string_view)>& sink) {
  ListingWriter writer(archive_line, sink);
  OwnForms own(count);
  size_t next = 0;
  for (; next < count; ++next) {
    MemberEntry m = member(next);
    Text form = DosFormOf(m.name);
    if (form.empty()) continue;
    if (!own.Take(form)) break;
    m.name = std::move(form);
    writer.Add(m);
  }
  if (next < count) {
    std::vector<Text> shown;
    shown.reserve(count);
    for (size_t i = 0; i < count; ++i) shown.push_back(member(i).name);
    const std::vector<Text> dos = UniqueDosNames(shown);
    for (; next < count; ++next) {
      if (dos[next].empty()) continue;
      MemberEntry m = member(next);
      m.name = dos[next];
      writer.Add(m);
    }
  }
  writer.Finish();
}

Text FormatListing(const Text& archive_line, const std::vector<MemberEntry>& members) {
  Text listing;
  WriteListing(archive_line, members, [&](std::string_view piece) { listing += piece; });
  return listing;
}

}  // namespace kavrin
