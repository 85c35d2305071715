#pragma once
// The verbose listing as the utility reads it back: DOS line ends, the
// archive line first, then a heading, one line per member and a total line.
// A member line holds the uncompressed size and the name in the columns of
// dos/listing_columns.h.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "archive/member_names.h"
#include "dos/listing_columns.h"
#include "dos/text.h"

namespace kavrin {

struct MemberEntry {
  uint64_t size = 0;
  uint64_t compressed_size = 0;
  uint16_t method = 0;  // the ZIP compression method number
  std::tm modified{};   // local time fields as stored
  uint32_t crc = 0;
  Text name;  // as shown (ShownName)
};

// A size in at most listing::kSizeColumns columns, right-aligned; one too large for seven
// digits becomes a mantissa-exponent form ("1.2E+08") that still reads as
// a number of at least 10,000,000.
std::string SizeField(uint64_t size);
// "Searching ZIP: " + archive_name, then " - " and the comment's first
// line when there is a comment and the line stays within the reader's
// kMaxTextLength bytes; a longer comment is not shown at all, so that it
// names no picture. Control bytes in it become '?'.
Text ArchiveLine(const Text& archive_name, const Text& comment, bool has_comment);
// The members as the listing shows them: under their DOS names
// (UniqueDosNames), without those that have none.
std::vector<MemberEntry> UnderDosNames(std::vector<MemberEntry> members);
// UniqueDosNames of the members' names, as the listing shows them.
std::vector<Text> DosNamesOf(const std::vector<MemberEntry>& members);
// One member's line of the listing, ended by CR LF.
Text MemberLine(const MemberEntry& member);
// The whole listing, each line ended by CR LF.
Text FormatListing(const Text& archive_line, const std::vector<MemberEntry>& members);
// The same, handed to sink in pieces of about 64 KB.
void WriteListing(const Text& archive_line, const std::vector<MemberEntry>& members,
                  const std::function<void(std::string_view)>& sink);
// A member as its directory entry gives it: the fields of its line (no
// name) and its name as stored.
struct StoredMember {
  MemberEntry fields;
  StoredName name;
};
// The listing of count members under their DOS names, as
// WriteListing(archive_line, UnderDosNames(members)) gives it for the
// members under their shown names, where member(i) gives member i. Members
// are asked for in archive order and held one at a time; only when one
// needs a number (OwnForms) is every shown name held, to work out the rest.
void WriteListing(const Text& archive_line, size_t count,
                  const std::function<StoredMember(size_t)>& member,
                  const std::function<void(std::string_view)>& sink);

}  // namespace kavrin
