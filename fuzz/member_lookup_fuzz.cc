// Fuzzes the lookup of one member: for any stored names (one a line, a
// line starting with '*' marked UTF-8), FindMembers must find exactly the
// members, under exactly the names, that MembersNamed finds over every
// member's UniqueDosNames name, for every name a member can be asked by
// and for the last line taken as a request of its own.

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/member_names.h"

namespace {

using kavrin::Text;

struct Stored {
  Text bytes;
  bool utf8;
};

std::vector<Stored> Lines(const uint8_t* data, size_t size) {
  std::vector<Stored> lines;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size() && lines.size() < 400) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const bool utf8 = end > start && text[start] == '*';
    lines.push_back({text.substr(start + (utf8 ? 1 : 0), end - start - (utf8 ? 1 : 0)), utf8});
    start = end + 1;
  }
  return lines;
}

Text Lower(Text text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Stored> table = Lines(data, size);
  std::vector<Text> shown;
  for (const Stored& s : table) shown.push_back(kavrin::ShownName(s.bytes, s.utf8));
  const std::vector<Text> dos = kavrin::UniqueDosNames(shown);
  std::vector<kavrin::MemberName> members;
  for (size_t i = 0; i < table.size(); ++i) members.push_back({table[i].bytes, shown[i], dos[i]});
  std::vector<Text> requests = {table.back().bytes};
  for (const kavrin::MemberName& m : members) {
    requests.insert(requests.end(), {m.stored, m.shown, m.dos, Lower(m.dos), "C:\\" + m.dos});
  }
  const auto stored_name = [&](size_t i) {
    return kavrin::StoredName{table[i].bytes, table[i].utf8};
  };
  for (const Text& request : requests) {
    const std::vector<size_t> expected = kavrin::MembersNamed(members, request);
    const std::vector<kavrin::FoundMember> found =
        kavrin::FindMembers(table.size(), stored_name, request);
    if (found.size() != expected.size()) abort();
    for (size_t k = 0; k < found.size(); ++k) {
      const kavrin::MemberName& want = members[expected[k]];
      const kavrin::MemberName& got = found[k].name;
      if (found[k].index != expected[k] || got.stored != want.stored || got.shown != want.shown ||
          got.dos != want.dos) {
        abort();
      }
    }
  }
  return 0;
}
