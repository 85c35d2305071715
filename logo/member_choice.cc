#include "logo/member_choice.h"

#include "logo/logo_command.h"

namespace kavrin {
namespace {

// A catalogue name first, as kavrin shows it; then whatever pkunzip
// would take the name for.
std::optional<size_t> MemberNamed(const LogoArchive& archive, const std::string& name) {
  const CatalogueView& view = archive.view();
  if (const int k = FindEntry(view.rotation, UpperCase(name)); k > 0 && view.member_of[k - 1]) {
    return view.member_of[k - 1];
  }
  return ExtractedMember(archive.names(), name);
}

Text WithoutExtension(const Text& name) {
  const size_t dot = name.rfind('.');
  return dot == Text::npos || dot == 0 ? name : name.substr(0, dot);
}

// Then, in any letter case, the members whose stored or shown name it is,
// or whose DOS or shown name it is without the extension ("coffee" for
// COFFEE.RLE).
std::vector<size_t> LooselyNamed(const std::vector<MemberName>& names, const std::string& name) {
  const Text wanted = UpperCase(name);
  std::vector<size_t> found;
  for (size_t i = 0; i < names.size(); ++i) {
    const MemberName& n = names[i];
    for (const Text& candidate : {n.stored, n.shown, WithoutExtension(n.dos), WithoutExtension(n.shown)}) {
      if (!candidate.empty() && UpperCase(candidate) == wanted) {
        found.push_back(i);
        break;
      }
    }
  }
  return found;
}

}  // namespace

size_t ChosenMember(const LogoArchive& archive, const std::string& name) {
  if (const std::optional<size_t> member = MemberNamed(archive, name)) return *member;
  std::vector<size_t> found = MembersNamed(archive.names(), name);
  if (found.empty()) found = LooselyNamed(archive.names(), name);
  if (found.size() == 1) return found[0];
  if (found.empty()) throw LogoError(name + ": not in " + archive.ref().dos_path);
  std::string dos_names;
  for (const size_t i : found) dos_names += (dos_names.empty() ? "" : ", ") + archive.names()[i].dos;
  throw LogoError(name + ": fits several members of " + archive.ref().dos_path + " (" + dos_names +
                  "); name one by its DOS name");
}

int RotationPosition(const LogoArchive& archive, const std::string& name) {
  const CatalogueView& view = archive.view();
  if (const int k = FindEntry(view.rotation, name); k > 0) return k;
  const size_t member = ChosenMember(archive, name);
  const MemberVerdict& verdict = view.members[member];
  if (verdict.place == MemberVerdict::Place::kInRotation) return FindEntry(view.rotation, verdict.entry);
  throw LogoError(name + ": not in the rotation of " + archive.ref().dos_path + ": " + verdict.reason);
}

}  // namespace kavrin
