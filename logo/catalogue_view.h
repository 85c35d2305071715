#pragma once
// The catalogue as the next run of kavrin sees it, from the archive's own
// listing read by the utility's own reader, ordered and chosen from by the
// utility's own code; and, for every member, whether it takes part and why
// not. Pure: over the listing's archive line and the members.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/listing.h"
#include "archive/member_names.h"
#include "kavrin/run/run_state.h"

namespace kavrin {

struct MemberVerdict {
  enum class Place {
    kInRotation,  // a catalogue entry that extracts this member
    kLeftOut,     // an .RLE member the rotation never shows
    kIgnored,     // not an .RLE name: kavrin does not look at it
  };
  Place place = Place::kIgnored;
  Text entry;          // the catalogue name it has or would have ("" when none)
  std::string reason;  // kLeftOut and kIgnored: for people
};

struct CatalogueView {
  CatalogueList rotation;  // rotation order, exactly as the run orders it
  // For each rotation entry, the member the run's extraction gets for it.
  std::vector<std::optional<size_t>> member_of;
  Text remembered;   // the comment as the run reads it
  int current = 0;   // 1-based entry the comment names (the first of equals); 0 for none
  int next = 0;      // 1-based entry the next run installs; 0 when the rotation is empty
  std::vector<MemberVerdict> members;  // in archive order
};

// archive_line as ArchiveLine gives it; members with their shown names and
// names (ZipReader::MemberNames) in archive order. Throws DosError where
// the run's reading of that listing would fail (5 for an archive line
// ending in its dash).
CatalogueView ViewCatalogue(const Text& archive_line, const std::vector<MemberEntry>& members,
                            const std::vector<MemberName>& names);

// The member the run's extraction gets for a name: the one member the name
// fits (MembersNamed); nullopt for none or several.
std::optional<size_t> ExtractedMember(const std::vector<MemberName>& names, const Text& name);

// The comment that makes the next run install rotation entry `position`
// (1-based): the entry before it, as the run's own choice confirms; nullopt
// when no comment leads there.
std::optional<Text> CommentForNext(const CatalogueList& rotation, int position);

// Position (1-based) of the first rotation entry that is name as the run
// compares names (upper case, spaces trimmed); 0 when none.
int FindEntry(const CatalogueList& rotation, const Text& name);

}  // namespace kavrin
