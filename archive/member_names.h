#pragma once
// Member and archive names as DOS sees them. A stored name may hold
// folders, "../", a drive letter or backslashes; DOS sees only its last
// component, and that is all the tools ever show or write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/text.h"

namespace kavrin {

// The name a listing shows: the stored bytes as code page 437 (converted
// when the archive marks them UTF-8), without folders or drive letter;
// control bytes become '?'. A folder entry keeps one trailing backslash.
Text ShownName(std::string_view stored, bool stored_as_utf8);
// The 8.3 name DOS gives a shown name or a requested one: upper case, cut
// to 8.3, folders dropped ("pics/landscape.rle" -> "LANDSCAP.RLE").
Text DosNameOf(const Text& name);
// The 8.3 form DOS gives a shown name: upper case, the space and every
// other character a DOS name cannot hold left out, the last dot starting
// the extension, base cut to 8 and extension to 3 ("My Logo.rle" ->
// "MYLOGO.RLE"). The base is empty (".RLE") when nothing of it is left;
// "" when the member is no file DOS could name: a folder entry, nothing
// left at all (".."), or a name longer than kLongestName.
Text DosFormOf(const Text& shown_name);
// Longer than any host or long file name, so no name of a real file.
constexpr size_t kLongestName = 255;
// One DOS name for each member (shown names in archive order), unique in
// the archive. A member keeps its 8.3 form when no earlier member has it;
// a later one, and one with an empty base, gets the first numbered form
// ("LANDSC~1.RLE", "~2.RLE") that no member's own 8.3 form and no earlier
// name is. "" where DosFormOf gives "".
std::vector<Text> UniqueDosNames(const std::vector<Text>& shown_names);

// UniqueDosNames one member at a time in archive order, as far as no
// member needs a number: up to the first member whose form has no base or
// is an earlier member's, each member's DOS name is its own form. While the
// forms come in rising order nothing is held but the last; from the first
// that does not, a fingerprint of each, the earlier ones asked for again
// through form_of(i) (DosFormOf member i's shown name). Two forms of one
// fingerprint count as the same, which only sends the caller to
// UniqueDosNames early.
class OwnForms {
 public:
  OwnForms(size_t count, std::function<Text(size_t)> form_of);
  // Whether form (that of member index, not "") is the member's DOS name,
  // every earlier member having been taken in order; false from then on.
  bool Take(size_t index, std::string_view form);

 private:
  bool Insert(std::string_view form);

  size_t count_;
  std::function<Text(size_t)> form_of_;
  std::pair<uint64_t, uint64_t> last_;  // while the forms rise: the last, as two numbers
  bool any_taken_ = false;
  std::vector<uint64_t> slots_;  // from the first that does not: 0 where free
  size_t taken_ = 0;
  bool clashed_ = false;
};

// A member's names: as stored, as shown, and its name in UniqueDosNames.
struct MemberName {
  Text stored;
  Text shown;
  Text dos;
};
// The members a requested name fits, in archive order: the one whose DOS
// name is its last component in any case ("c:\any\landsc~1.rle" fits
// LANDSC~1.RLE), that one alone; else those whose exact stored or shown
// name it is. A request is never cut to 8.3, so a long name fits only its
// own member.
std::vector<size_t> MembersNamed(std::span<const MemberName> members, const Text& request);
// MembersNamed over the same members for many requests: the names are
// indexed once, so that each request costs the same however many members
// there are. members must outlive it.
class MemberLookup {
 public:
  explicit MemberLookup(std::span<const MemberName> members);
  std::vector<size_t> Find(const Text& request) const;

 private:
  std::unordered_map<Text, size_t> by_dos_;
  std::unordered_map<Text, std::vector<size_t>> by_name_;  // stored and shown names
};

// A member's name as the archive's directory holds it.
struct StoredName {
  std::string_view bytes;
  bool utf8 = false;  // the archive marks it UTF-8
};
// DosFormOf(ShownName(name.bytes, name.utf8)), without making the shown
// name.
Text DosFormOfStored(const StoredName& name);
// A member a request fits: its place in the archive and its names.
struct FoundMember {
  size_t index;
  MemberName name;
};
// The members MembersNamed finds among all count members (stored_name(i)
// gives member i), with the same names, without working out every DOS
// name: numbered names are made only among the members whose 8.3 forms
// could be numbered alike (the same extension and start of the base), and
// only when the request could be one or a member it fits by its long name
// needs one.
std::vector<FoundMember> FindMembers(size_t count,
                                     const std::function<StoredName(size_t)>& stored_name,
                                     const Text& request);
// An archive path with ".ZIP" added when its last component has no
// extension ("\WINDOWS\RLE\RLE" -> "\WINDOWS\RLE\RLE.ZIP").
Text WithZipExtension(const Text& dos_path);

}  // namespace kavrin
