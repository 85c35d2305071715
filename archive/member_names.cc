#include "archive/member_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dos/cp437.h"
#include "dos/dos_fs.h"

namespace kavrin {
namespace {

// Below '/', the lowest of the three, no byte is one: one test for most.
bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) >= '/' && (c == '/' || c == '\\' || c == ':');
}

// What follows the last separator: a drive letter counts as one, so
// "C:X.RLE" and "../X.RLE" both end in "X.RLE".
std::string_view LastComponent(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

}  // namespace

namespace {

// A CR or a Ctrl-Z in a listing line would end the line or the file for
// whoever reads it; '?' keeps the line whole and the name unrequestable.
char ShownByte(char c) { return static_cast<unsigned char>(c) < 32 ? '?' : c; }

// What a shown name is made of: the stored name's last component, with
// the bytes still to go through ShownByte unless converted from UTF-8.
class ShownParts {
 public:
  ShownParts(std::string_view stored, bool stored_as_utf8)
      : folder_(!stored.empty() && IsSeparator(stored.back())), utf8_(stored_as_utf8) {
    while (!stored.empty() && IsSeparator(stored.back())) stored.remove_suffix(1);
    last_ = LastComponent(stored);
    if (utf8_) converted_ = Utf8ToCp437(last_);
  }
  ShownParts(const ShownParts&) = delete;
  ShownParts& operator=(const ShownParts&) = delete;

  std::string_view bytes() const { return utf8_ ? std::string_view(converted_) : last_; }
  bool folder() const { return folder_; }
  bool Is(std::string_view request) const {
    const std::string_view last = bytes();
    if (request.size() != last.size() + (folder_ ? 1 : 0)) return false;
    if (folder_ && request.back() != '\\') return false;
    for (size_t i = 0; i < last.size(); ++i) {
      if (ShownByte(last[i]) != request[i]) return false;
    }
    return true;
  }

 private:
  std::string_view last_;
  bool folder_;
  bool utf8_;
  Text converted_;
};

}  // namespace

Text ShownName(std::string_view stored, bool stored_as_utf8) {
  const ShownParts parts(stored, stored_as_utf8);
  Text shown(parts.bytes());
  for (char& c : shown) c = ShownByte(c);
  if (parts.folder()) shown += '\\';
  return shown;
}

Text DosNameOf(const Text& name) {
  if (!name.empty() && IsSeparator(name.back())) return name;  // a folder entry
  return CutTo83(UpperCase(Text(LastComponent(name))));
}

namespace {

// What each byte becomes in a DOS name: letters upper-cased; digits, the
// punctuation DOS allows and every byte from 128 up kept; 0 for the rest.
constexpr std::array<char, 256> kDosByte = [] {
  std::array<char, 256> table{};
  constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  for (int c = 0; c < 256; ++c) {
    if (c >= 128 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
        kPunctuation.find(static_cast<char>(c)) != std::string_view::npos) {
      table[c] = static_cast<char>(c);
    } else if (c >= 'a' && c <= 'z') {
      table[c] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return table;
}();

// An 8.3 form, held without allocating: a lookup makes one per member.
class Form {
 public:
  std::string_view view() const { return {bytes_.data(), size_}; }
  // Appends what DOS keeps of part, at most longest bytes of it.
  void Keep(std::string_view part, size_t longest) {
    const size_t end = size_ + longest;
    for (const char c : part) {
      if (size_ == end) break;
      const char kept = kDosByte[static_cast<unsigned char>(c)];
      if (kept != 0) bytes_[size_++] = kept;
    }
  }
  void Add(char c) { bytes_[size_++] = c; }
  void DropLast() { --size_; }
  size_t size() const { return size_; }

 private:
  std::array<char, 12> bytes_;
  size_t size_ = 0;
};

// DosFormOf of a shown name that is no folder entry.
// The same, its last dot already known (npos: none).
Form FormOfFile(std::string_view shown_name, size_t dot) {
  Form form;
  if (shown_name.empty() || shown_name.size() > kLongestName) return form;
  form.Keep(shown_name.substr(0, dot), 8);
  const size_t base = form.size();
  if (dot != std::string_view::npos) {
    form.Add('.');
    form.Keep(shown_name.substr(dot + 1), 3);
    if (form.size() == base + 1) form.DropLast();  // nothing of the extension is left
  }
  return form;
}

Form FormOfFile(std::string_view shown_name) { return FormOfFile(shown_name, shown_name.rfind('.')); }

// FormOfFile of a path's last component, found with its last dot in one
// pass from the end.
Form FormOfLastComponent(std::string_view path) {
  size_t start = path.size();
  size_t dot = std::string_view::npos;
  for (; start > 0 && !IsSeparator(path[start - 1]); --start) {
    if (path[start - 1] == '.' && dot == std::string_view::npos) dot = start - 1;
  }
  return FormOfFile(path.substr(start), dot == std::string_view::npos ? dot : dot - start);
}

// form with base cut so that "~n" fits into the 8 characters of the base.
Text Numbered(const Text& form, uint32_t n) {
  const size_t dot = form.find('.');
  const Text suffix = "~" + std::to_string(n);
  const size_t room = suffix.size() < 8 ? 8 - suffix.size() : 0;
  const Text base = form.substr(0, std::min(dot, room));
  return base + suffix + (dot == Text::npos ? Text() : form.substr(dot));
}

bool HasBase(std::string_view form) { return !form.empty() && form[0] != '.'; }

}  // namespace

Text DosFormOf(const Text& shown_name) {
  if (!shown_name.empty() && shown_name.back() == '\\') return Text();
  return Text(FormOfFile(shown_name).view());
}

namespace {

// The numbering of UniqueDosNames, in place over forms in archive order;
// is_own_form tells a numbered candidate that is a member's own form.
void NumberForms(std::vector<Text>& names, const std::function<bool(const Text&)>& is_own_form) {
  std::unordered_set<Text> given;
  std::unordered_map<Text, uint32_t> last_number;
  for (Text& name : names) {
    if (name.empty() || (HasBase(name) && given.insert(name).second)) continue;
    uint32_t& n = last_number[name];
    Text candidate;
    do {
      candidate = Numbered(name, ++n);
    } while (is_own_form(candidate) || !given.insert(candidate).second);
    name = std::move(candidate);
  }
}

// Whether every form is a member's own name already: each has a base and
// none stands twice. An archive's members mostly are, and a sort settles it
// without a table of every name.
bool NothingToNumber(const std::vector<Text>& forms) {
  std::vector<std::string_view> held;
  held.reserve(forms.size());
  for (const Text& form : forms) {
    if (form.empty()) continue;
    if (!HasBase(form)) return false;
    held.emplace_back(form);
  }
  std::sort(held.begin(), held.end());
  return std::adjacent_find(held.begin(), held.end()) == held.end();
}

}  // namespace

// Numbered forms avoid every member's own form, so that a member keeps its
// form even when an earlier clash comes first in the archive; each form
// remembers its last number, so many clashes cost no search from 1.
std::vector<Text> UniqueDosNames(const std::vector<Text>& shown_names) {
  std::vector<Text> names;
  names.reserve(shown_names.size());
  for (const Text& shown : shown_names) names.push_back(DosFormOf(shown));
  if (NothingToNumber(names)) return names;
  std::unordered_set<Text> own_forms;
  own_forms.reserve(names.size());
  for (const Text& name : names)
    if (HasBase(name)) own_forms.insert(name);
  NumberForms(names, [&](const Text& candidate) { return own_forms.count(candidate) > 0; });
  return names;
}

OwnForms::OwnForms(size_t count, std::function<Text(size_t)> form_of)
    : count_(count), form_of_(std::move(form_of)) {}

// A form above the last one differs from every earlier form. From the first
// that is not, the earlier forms go into a table: open addressing over at
// least a quarter more slots than members.
bool OwnForms::Take(size_t index, std::string_view form) {
  if (clashed_ || !HasBase(form)) {
    clashed_ = true;
    return false;
  }
  if (slots_.empty()) {
    if (form.size() <= 16) {
      // Padded with NULs, which no form holds, and read as big-endian
      // numbers, forms compare as their bytes do.
      std::array<char, 16> padded{};
      std::memcpy(padded.data(), form.data(), form.size());
      const auto word = [&](size_t at) {
        uint64_t w;
        std::memcpy(&w, padded.data() + at, 8);
        return __builtin_bswap64(w);
      };
      const std::pair<uint64_t, uint64_t> key{word(0), word(8)};
      if (!any_taken_ || key > last_) {
        last_ = key;
        any_taken_ = true;
        return true;
      }
    }
    slots_.resize(std::bit_ceil(count_ + count_ / 4 + 1));
    for (size_t i = 0; i < index; ++i) {
      const Text earlier = form_of_(i);
      if (!earlier.empty()) Insert(earlier);
    }
  }
  if (!Insert(form)) clashed_ = true;
  return !clashed_;
}

// False when the form's fingerprint is there already.
bool OwnForms::Insert(std::string_view form) {
  if (taken_ + 1 >= slots_.size()) return false;
  const uint64_t fingerprint = std::max<uint64_t>(1, std::hash<std::string_view>{}(form));
  const size_t mask = slots_.size() - 1;
  for (size_t at = fingerprint & mask;; at = (at + 1) & mask) {
    if (slots_[at] == fingerprint) return false;
    if (slots_[at] == 0) {
      slots_[at] = fingerprint;
      ++taken_;
      return true;
    }
  }
}

std::vector<size_t> MembersNamed(std::span<const MemberName> members, const Text& request) {
  return MemberLookup(members).Find(request);
}

MemberLookup::MemberLookup(std::span<const MemberName> members) {
  for (size_t i = 0; i < members.size(); ++i) {
    const MemberName& m = members[i];
    if (!m.dos.empty()) by_dos_.emplace(m.dos, i);
    by_name_[m.stored].push_back(i);
    if (m.shown != m.stored) by_name_[m.shown].push_back(i);
  }
}

// DOS names are unique, so a name the listing shows fits its member alone,
// even where another member is stored or shown under the same bytes.
std::vector<size_t> MemberLookup::Find(const Text& request) const {
  if (const auto dos = by_dos_.find(UpperCase(Text(LastComponent(request)))); dos != by_dos_.end())
    return {dos->second};
  const auto named = by_name_.find(request);
  return named == by_name_.end() ? std::vector<size_t>{} : named->second;
}

namespace {

// Where the base of an 8.3 name ends: at its dot, or at its end.
size_t BaseEnd(std::string_view name) { return std::min(name.find('.'), name.size()); }

// The form of a shown name; none for a folder entry.
Form FormOfShown(const ShownParts& shown) {
  return shown.folder() ? Form() : FormOfFile(shown.bytes());
}

// Whether name has the shape of a numbered form ("LANDSC~1.RLE",
// "~12.RLE"): "~" and a number from 1 up ending the base.
bool CouldBeNumbered(std::string_view name) {
  const size_t dot = BaseEnd(name);
  const size_t tilde = name.rfind('~', dot);
  if (tilde == std::string_view::npos || tilde + 1 >= dot || name[tilde + 1] == '0') return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tilde) + 1,
                     name.begin() + static_cast<std::ptrdiff_t>(dot),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Among count members no form is numbered past 3 * count: each number a
// form tries is given to one of its members or passed over for a member's
// own form or a name already given, at most count of each. So a number
// never leaves fewer than this many characters of the base.
size_t ShortestRoom(size_t count) {
  const size_t suffix = 1 + std::to_string(3 * static_cast<uint64_t>(count) + 1).size();
  return suffix < 8 ? 8 - suffix : 0;
}

// Two forms can be numbered alike only when their extensions and the
// first `room` characters of their bases agree (a numbered name is the
// base's first characters, "~", the number and the extension, and the
// last "~" tells where the number starts). The key of a group: the
// extension of name and at most room of its first start_length bytes.
Text GroupKey(std::string_view name, size_t start_length, size_t room) {
  return Text(name.substr(BaseEnd(name))) + '|' +
         Text(name.substr(0, std::min(start_length, room)));
}

Text GroupOf(std::string_view form, size_t room) { return GroupKey(form, BaseEnd(form), room); }

// The group of the forms that could be numbered as name, one that
// CouldBeNumbered: what stands before its number is their base's start.
Text GroupOfNumbered(std::string_view name, size_t room) {
  return GroupKey(name, name.rfind('~', BaseEnd(name)), room);
}

struct Hit {
  size_t index;
  Text shown;
  Text dos;
  bool dos_known;
};

// UniqueDosNames' names of the members whose form lies in one of the
// groups, as a map from member to name. Members of other groups change
// none of them: they are never numbered alike, and of their own forms only
// those shaped like a numbered name can stand in a candidate's way.
std::unordered_map<size_t, Text> NamesAmong(size_t count,
                                            const std::function<StoredName(size_t)>& stored_name,
                                            const std::unordered_set<Text>& groups, size_t room) {
  std::vector<size_t> members;
  std::vector<Text> forms;
  std::unordered_set<Text> numbered_forms;
  for (size_t i = 0; i < count; ++i) {
    const StoredName stored = stored_name(i);
    const ShownParts shown(stored.bytes, stored.utf8);
    const Form held = FormOfShown(shown);
    const std::string_view form = held.view();
    if (form.empty()) continue;
    if (HasBase(form) && CouldBeNumbered(form)) numbered_forms.emplace(form);
    if (groups.count(GroupOf(form, room)) == 0) continue;
    members.push_back(i);
    forms.emplace_back(form);
  }
  NumberForms(forms, [&](const Text& candidate) { return numbered_forms.count(candidate) > 0; });
  std::unordered_map<size_t, Text> names;
  for (size_t k = 0; k < members.size(); ++k) names.emplace(members[k], std::move(forms[k]));
  return names;
}

}  // namespace

// A name stored as code page 437 and naming no folder is shown as its last
// component: its form needs none of ShownParts.
Text DosFormOfStored(const StoredName& name) {
  if (!name.utf8 && !name.bytes.empty() && !IsSeparator(name.bytes.back())) {
    return Text(FormOfLastComponent(name.bytes).view());
  }
  const ShownParts shown(name.bytes, name.utf8);
  return Text(FormOfShown(shown).view());
}

// One pass finds the members the request fits by stored or shown name,
// and the first whose own form it is: that one keeps its form, as no
// numbered name is ever a member's own form, and the pass ends there when
// the request is not shaped like a numbered name, which only a member
// keeping its form can then be. Only a member found by its
// long name whose form an earlier one may hold, or a request shaped like
// a numbered name, needs the numbering, and only within the forms that
// could be numbered alike.
std::vector<FoundMember> FindMembers(size_t count,
                                     const std::function<StoredName(size_t)>& stored_name,
                                     const Text& request) {
  const Text dos_request = UpperCase(Text(LastComponent(request)));
  const size_t room = ShortestRoom(count);
  // The member that keeps the request as its form is the answer, alone,
  // unless the request could also be a numbered name.
  const bool own_form_decides = !CouldBeNumbered(dos_request);
  std::vector<Hit> hits;
  std::unordered_set<Text> groups;
  bool form_taken = false;
  for (size_t i = 0; i < count; ++i) {
    const StoredName stored = stored_name(i);
    const ShownParts shown(stored.bytes, stored.utf8);
    const Form held = FormOfShown(shown);
    const std::string_view form = held.view();
    const bool keeps_form = !form_taken && HasBase(form) && form == dos_request;
    if (keeps_form && own_form_decides) {
      return {{i, {Text(stored.bytes), ShownName(stored.bytes, stored.utf8), Text(form)}}};
    }
    if (!keeps_form && stored.bytes != request && !shown.Is(request)) continue;
    form_taken = form_taken || keeps_form;
    // Only a member with no form at all, or the first to hold its form,
    // is named without the numbering.
    const bool dos_known = keeps_form || form.empty();
    if (!dos_known) groups.insert(GroupOf(form, room));
    hits.push_back({i, ShownName(stored.bytes, stored.utf8), keeps_form ? Text(form) : Text(),
                    dos_known});
  }
  if (CouldBeNumbered(dos_request)) groups.insert(GroupOfNumbered(dos_request, room));
  if (!groups.empty()) {
    const std::unordered_map<size_t, Text> names = NamesAmong(count, stored_name, groups, room);
    for (Hit& hit : hits) {
      if (hit.dos_known) continue;
      hit.dos = names.at(hit.index);
      hit.dos_known = true;
    }
    for (const auto& named : names) {
      const size_t index = named.first;
      const Text& dos = named.second;
      if (dos != dos_request) continue;
      const auto at = std::find_if(hits.begin(), hits.end(),
                                   [&](const Hit& hit) { return hit.index >= index; });
      if (at != hits.end() && at->index == index) continue;
      const StoredName stored = stored_name(index);
      hits.insert(at, {index, ShownName(stored.bytes, stored.utf8), dos, true});
    }
  }
  const auto by_dos = std::find_if(hits.begin(), hits.end(), [&](const Hit& hit) {
    return hit.dos_known && !hit.dos.empty() && hit.dos == dos_request;
  });
  if (by_dos != hits.end()) hits = {*by_dos};
  std::vector<FoundMember> found;
  found.reserve(hits.size());
  for (Hit& hit : hits) {
    found.push_back({hit.index,
                     {Text(stored_name(hit.index).bytes), std::move(hit.shown), std::move(hit.dos)}});
  }
  return found;
}

Text WithZipExtension(const Text& dos_path) {
  if (LastComponent(dos_path).find('.') != std::string_view::npos) return dos_path;
  return dos_path + ".ZIP";
}

}  // namespace kavrin
