#include "archive/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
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

// The columns of a line before its name, each field in its column cut to
// its width; the name lands on listing::kNameColumn whatever the fields
// hold. A listing of many members is mostly these lines: each is laid out
// in one buffer of spaces and appended at once.
using Row = std::array<char, listing::kNameColumn - 1>;

Row BlankRow() {
  Row row;
  row.fill(' ');
  return row;
}

// Where column i starts in a row.
constexpr size_t At(size_t i) { return static_cast<size_t>(ColumnStart(i) - 1); }
constexpr size_t Width(size_t i) { return static_cast<size_t>(kColumns[i].width); }

void Put(Row& row, size_t i, std::string_view text) {
  const size_t shown = std::min(text.size(), Width(i));
  std::memcpy(row.data() + At(i) + (kColumns[i].right ? Width(i) - shown : 0), text.data(), shown);
}

// The decimal digits of value, right-aligned in column i; they must fit.
void PutDecimal(Row& row, size_t i, uint64_t value) {
  char* end = row.data() + At(i) + Width(i);
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
}

// Eight hex digits of value filling column i.
void PutHex(Row& row, size_t i, uint32_t value) {
  static_assert(Width(6) == 8);
  char* at = row.data() + At(i);
  for (int k = 0; k < 8; ++k) at[k] = "0123456789abcdef"[(value >> (28 - 4 * k)) & 0xF];
}

void AppendRow(Text& out, const Row& row, std::string_view name) {
  const size_t at = out.size();
  out.resize(at + row.size() + name.size() + kLineEnd.size());
  char* p = out.data() + at;
  std::memcpy(p, row.data(), row.size());
  std::memcpy(p + row.size(), name.data(), name.size());
  std::memcpy(p + row.size() + name.size(), kLineEnd.data(), kLineEnd.size());
}

void AppendRow(Text& out, const std::array<std::string_view, 7>& fields, std::string_view name) {
  Row row = BlankRow();
  for (size_t i = 0; i < kColumns.size(); ++i) Put(row, i, fields[i]);
  AppendRow(out, row, name);
}

// Fields are made in small buffers of their own.
using Field = std::array<char, 24>;

std::string_view Digits(Field& field, uint64_t value) {
  const char* end = std::to_chars(field.data(), field.data() + field.size(), value).ptr;
  return {field.data(), static_cast<size_t>(end - field.data())};
}

std::string_view RatioField(Field& field, uint64_t size, uint64_t compressed) {
  // The whole percent saved, cut toward zero, no less than -99: in whole
  // numbers where they are exact (sizes below 2^40, whose quotients stand
  // far enough from a whole number for a long double to agree).
  int64_t percent = 0;
  if (size > 0 && size < (uint64_t{1} << 40) && compressed < (uint64_t{1} << 40)) {
    percent = compressed <= size
                  ? static_cast<int64_t>(100 * (size - compressed) / size)
                  : -static_cast<int64_t>(std::min<uint64_t>(99, 100 * (compressed - size) / size));
  } else if (size > 0) {
    const long double saved = 100.0L - 100.0L * compressed / size;
    percent = saved < -99 ? -99 : static_cast<int64_t>(saved);
  }
  char* p = field.data();
  if (percent < 0) *p++ = '-';
  p = std::to_chars(p, field.data() + field.size() - 1, percent < 0 ? -percent : percent).ptr;
  *p++ = '%';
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

// Two digits of n (taken modulo 100) at row[at].
constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

void PutPair(Row& row, size_t at, int n) {
  const int two = n >= 0 && n < 100 ? n : ((n % 100) + 100) % 100;
  std::memcpy(row.data() + at, kPairs.data() + 2 * two, 2);
}

// As SizeField: digits where they fit, else its short form.
void PutSize(Row& row, size_t i, uint64_t size) {
  if (size <= 9'999'999) return PutDecimal(row, i, size);
  Field field;
  Put(row, i, SizeField(field, size));
}

// Each field written in its place; the columns are those of AppendRow.
void AppendMemberLine(Text& out, const MemberEntry& m) {
  static_assert(Width(4) == 8 && Width(5) == 5);
  Row row = BlankRow();
  PutSize(row, 0, m.size);
  Put(row, 1, method::ListedName(m.method));
  PutSize(row, 2, m.compressed_size);
  Field ratio;
  Put(row, 3, RatioField(ratio, m.size, m.compressed_size));
  PutPair(row, At(4), m.modified.tm_mon + 1);
  row[At(4) + 2] = '-';
  PutPair(row, At(4) + 3, m.modified.tm_mday);
  row[At(4) + 5] = '-';
  PutPair(row, At(4) + 6, m.modified.tm_year);
  PutPair(row, At(5), m.modified.tm_hour);
  row[At(5) + 2] = ':';
  PutPair(row, At(5) + 3, m.modified.tm_min);
  PutHex(row, 6, m.crc);
  AppendRow(out, row, m.name);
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
                  const std::function<StoredMember(size_t)>& member,
                  const std::function<void(std::string_view)>& sink) {
  ListingWriter writer(archive_line, sink);
  OwnForms own(count, [&](size_t i) { return DosFormOfStored(member(i).name); });
  size_t next = 0;
  for (; next < count; ++next) {
    StoredMember m = member(next);
    Text form = DosFormOfStored(m.name);
    if (form.empty()) continue;
    if (!own.Take(next, form)) break;
    m.fields.name = std::move(form);
    writer.Add(m.fields);
  }
  if (next < count) {
    std::vector<Text> shown;
    shown.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const StoredName name = member(i).name;
      shown.push_back(ShownName(name.bytes, name.utf8));
    }
    const std::vector<Text> dos = UniqueDosNames(shown);
    for (; next < count; ++next) {
      if (dos[next].empty()) continue;
      StoredMember m = member(next);
      m.fields.name = dos[next];
      writer.Add(m.fields);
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
