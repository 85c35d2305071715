// kavrin-logo list: the rotation as the next kavrin run sees it.

#include <algorithm>
#include <map>

#include "dos/file_error.h"
#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/logo_source.h"

namespace kavrin {
namespace {

std::string Column(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string SizeColumn(uint64_t size) {
  const std::string shown = Thousands(size);
  return std::string(shown.size() < 8 ? 8 - shown.size() : 0, ' ') + shown + "  ";
}

// What WIN.COM holds: the member whose bytes follow its two pieces there.
struct WinComState {
  bool known = false;              // WIN.COM and its pieces could be read
  std::string why_not;             // known, but no picture kavrin put there
  std::vector<size_t> members;     // known, and the picture is each of these members
};

WinComState WhatWinComHolds(const Installation& installation, const LogoArchive& archive) {
  WinComState state;
  std::string picture;
  try {
    picture = PictureInWinCom(installation.Read(installation.WindowsFile("WIN.COM")),
                              installation.Read(installation.WindowsFile("SYSTEM\\WIN.CNF")),
                              installation.Read(installation.WindowsFile("SYSTEM\\VGALOGO.LGO")),
                              state.why_not);
  } catch (const FileError&) {
    return state;  // list tells of the archive even without a whole installation
  }
  state.known = true;
  if (!state.why_not.empty()) return state;
  for (size_t i = 0; i < archive.members().size(); ++i) {
    if (archive.members()[i].size == picture.size() && archive.Bytes(i) == picture) {
      state.members.push_back(i);
    }
  }
  return state;
}

// What the comment and WIN.COM mean for the next run, in a few lines.
std::string StateLines(const CatalogueView& view, const WinComState& win_com,
                       const LogoArchive& archive) {
  std::string text;
  const std::string now = TrimSpaces(view.remembered);
  if (view.remembered.empty()) {
    text = "No comment yet, so the rotation starts at the first.\n";
  } else if (view.current == 0) {
    text = "The comment names " + now + ", which is not in the rotation.\n";
  } else {
    // A refused pick and `next` move the comment too: it names where the
    // rotation stands, not what was installed.
    text = "The comment names " + now + ".\n";
  }
  if (win_com.known) {
    text += "WIN.COM holds ";
    if (!win_com.why_not.empty()) {
      text += "no picture kavrin put there: it " + win_com.why_not + ".\n";
    } else if (!win_com.members.empty()) {
      // Members of the same bytes are all that picture: WIN.COM cannot
      // tell which of them it came from.
      for (size_t k = 0; k < win_com.members.size(); ++k) {
        const size_t m = win_com.members[k];
        text += k == 0 ? "" : k + 1 == win_com.members.size() ? " and " : ", ";
        text += view.members[m].entry.empty() ? archive.members()[m].name : view.members[m].entry;
      }
      text += win_com.members.size() > 1 ? ", the same picture.\n" : ".\n";
    } else {
      text += "a picture that is not in RLE.ZIP (the original one, or one since removed).\n";
    }
  }
  const Text& next = view.rotation.entries[view.next - 1];
  const std::optional<size_t> member = view.member_of[view.next - 1];
  if (member && !NotALogo(archive.Bytes(*member)).empty()) {
    // The run takes it, finds no logo, removes it again and stops.
    return text + "The next run takes " + next +
           ", which is not a logo: it stops there and WIN.COM stays as it is.\n";
  }
  return text + "The next run installs " + next + ".\n";
}

// The picture a member was made from, as add keeps it.
std::string FromNote(const LogoArchive& archive, size_t member) {
  const std::string source = archive.SourceOf(member);
  return source.empty() ? "" : "  from " + source;
}

// The rotation, one entry a line, each with what keeps it from showing.
void ListRotation(const LogoContext& context, const LogoArchive& archive, uint64_t budget,
                  const WinComState& win_com) {
  const CatalogueView& view = archive.view();
  for (int k = 1; k <= view.rotation.count(); ++k) {
    const Text& entry = view.rotation.entries[k - 1];
    const std::optional<size_t> member = view.member_of[k - 1];
    std::string notes;
    const MemberEntry* m = member ? &archive.members()[*member] : nullptr;
    const bool first_of_equals = k == 1 || view.rotation.entries[k - 2] != entry;
    // Only WIN.COM's bytes tell what it holds; the comment tells what the
    // next run starts from, which a refused pick or `next` moved past.
    if (win_com.known && first_of_equals && member &&
        std::find(win_com.members.begin(), win_com.members.end(), *member) != win_com.members.end()) {
      notes += "  now in WIN.COM";
    }
    if (k == view.next) notes += "  next";
    // Equal entries stand next to each other and extract the same member.
    if (!first_of_equals) {
      notes += "  again: a duplicate DOS name";
    } else if (m != nullptr) {
      const std::string fault = NotALogo(archive.Bytes(*member));
      const std::string over = OverBudget(m->size, budget);
      if (!fault.empty()) notes += "  " + fault + "; kavrin refuses it when its turn comes";
      if (!over.empty()) notes += "  " + over;
    }
    const std::string stored =
        m != nullptr && UpperCase(m->name) != entry ? " (" + m->name + ")" : "";
    const std::string name = entry + stored;
    if (member && first_of_equals) notes += FromNote(archive, *member);
    context.out << (m != nullptr ? SizeColumn(m->size) : std::string(10, ' '))
                << (notes.empty() ? name : Column(name, 14) + notes) << "\n";
  }
}

}  // namespace

int RunList(const LogoContext& context, const Invocation& invocation) {
  const LogoArchive archive(invocation.installation);
  const CatalogueView& view = archive.view();
  const uint64_t budget = BudgetOf(invocation);
  context.out << archive.ref().dos_path << ": " << view.rotation.count()
              << (view.rotation.count() == 1 ? " logo" : " logos") << " in rotation, budget "
              << Thousands(budget) << " bytes\n";
  std::map<size_t, std::string> reasons;
  if (view.rotation.count() > 0) {
    const WinComState win_com = WhatWinComHolds(invocation.installation, archive);
    context.out << StateLines(view, win_com, archive) << "\n";
    ListRotation(context, archive, budget, win_com);
  } else {
    context.out << "The next run finds no picture it can take (\"No RLE's found\").\n";
  }
  for (size_t i = 0; i < view.members.size(); ++i) {
    if (view.members[i].place != MemberVerdict::Place::kInRotation) reasons[i] = view.members[i].reason;
  }
  if (!reasons.empty()) context.out << "\nLeft out:\n";
  for (const auto& [i, reason] : reasons) {
    const MemberEntry& m = archive.members()[i];
    context.out << SizeColumn(m.size) << Column(m.name, 14) << reason << FromNote(archive, i) << "\n";
  }
  return kExitOk;
}

}  // namespace kavrin
