#include "logo/catalogue_view.h"

#include <cstring>

#include "kavrin/catalogue/catalogue_order.h"
#include "kavrin/catalogue/listing_reader.h"
#include "logo/thousands.h"
#include "kavrin/platform/line_reader.h"
#include "kavrin/run/run_state.h"
#include "kavrin/rotation/next_logo.h"

namespace kavrin {
namespace {

// The lines of a listing as the run's line reader gives them.
std::vector<Text> LinesOf(const Text& listing) {
  size_t at = 0;
  LineReader reader([&](char* buffer, size_t size) {
    const size_t n = std::min(size, listing.size() - at);
    std::memcpy(buffer, listing.data() + at, n);
    at += n;
    return n;
  });
  std::vector<Text> lines;
  while (!reader.AtEnd()) lines.push_back(UpperCase(reader.ReadLine()));
  return lines;
}

struct Reading {
  CatalogueList catalogue;
  Text remembered;
};

Reading ReadAll(const Text& listing) {
  Reading reading;
  for (const Text& line : LinesOf(listing)) {
    TakeListingLine(ClassifyLine(line), kCatalogueCapacity, reading.catalogue,
                    reading.remembered);
  }
  return reading;
}

Text Normalised(const Text& entry) {
  CatalogueList one{{entry}};
  NormaliseNames(one);
  return one.entries[0];
}

std::string MemberList(const std::vector<MemberName>& names, const std::vector<size_t>& found) {
  std::string list;
  for (size_t k = 0; k < found.size(); ++k) list += (k ? ", " : "") + names[found[k]].shown;
  return list;
}

// Why a member line the reader took, or did not take, shows in no round.
MemberVerdict Judge(LineEffect effect, const ListingLine& line, size_t index,
                    const std::vector<MemberEntry>& members, const std::vector<MemberName>& names,
                    const MemberLookup& lookup) {
  MemberVerdict verdict;
  switch (effect) {
    case LineEffect::kIgnored:
    case LineEffect::kComment:
      return verdict;
    case LineEffect::kRefused:
      verdict.place = MemberVerdict::Place::kLeftOut;
      verdict.reason = "a name kavrin refuses (a pipe, redirection, wildcard, path or NUL)";
      return verdict;
    default:
      break;
  }
  verdict.entry = Normalised(line.entry);
  verdict.place = MemberVerdict::Place::kLeftOut;
  const std::vector<size_t> found = lookup.Find(verdict.entry);
  if (effect == LineEffect::kOversize) {
    verdict.reason = "too large: " + Thousands(members[index].size) +
                     " bytes, kavrin takes at most 47,608";
  } else if (effect == LineEffect::kPastCapacity) {
    verdict.reason = "past the first " + std::to_string(kCatalogueCapacity) +
                     " pictures kavrin takes";
  } else if (found.empty()) {
    verdict.reason = "kavrin lists it as " + verdict.entry + " but cannot extract that name";
  } else if (found.size() > 1) {
    verdict.reason = "a duplicate DOS name: " + verdict.entry + " fits " +
                     MemberList(names, found) + ", so kavrin cannot extract it";
  } else if (found[0] != index) {
    verdict.reason = "a duplicate DOS name: " + verdict.entry + " extracts " +
                     names[found[0]].shown + " instead";
  } else {
    verdict.place = MemberVerdict::Place::kInRotation;
  }
  return verdict;
}

}  // namespace

int FindEntry(const CatalogueList& rotation, const Text& name) {
  const Text wanted = TrimSpaces(UpperCase(name));
  for (int i = 1; i <= rotation.count(); ++i) {
    if (TrimSpaces(UpperCase(rotation.entries[i - 1])) == wanted) return i;
  }
  return 0;
}

namespace {

std::optional<size_t> ExtractedMember(const MemberLookup& lookup, const Text& name) {
  const std::vector<size_t> found = lookup.Find(name);
  if (found.size() != 1) return std::nullopt;
  return found[0];
}

}  // namespace

std::optional<size_t> ExtractedMember(const std::vector<MemberName>& names, const Text& name) {
  return ExtractedMember(MemberLookup(names), name);
}

CatalogueView ViewCatalogue(const Text& archive_line, const std::vector<MemberEntry>& members,
                            const std::vector<MemberName>& names) {
  CatalogueView view;
  // The whole listing, exactly as pkunzip writes it and the run reads it,
  // decides the rotation.
  Reading reading = ReadAll(FormatListing(archive_line, UnderDosNames(members)));
  view.remembered = reading.remembered;
  view.rotation = std::move(reading.catalogue);
  if (view.rotation.count() > 0) {
    NormaliseNames(view.rotation);
    SortCatalogue(view.rotation);
    view.next = ChooseNextLogo(view.rotation, view.remembered);
    view.current = view.remembered.empty() ? 0 : FindEntry(view.rotation, view.remembered);
  }
  const MemberLookup lookup(names);
  for (const Text& entry : view.rotation.entries) view.member_of.push_back(ExtractedMember(lookup, entry));

  // Each member's own line, read in the same order, says what became of it.
  CatalogueList scratch;
  Text remembered;
  for (const Text& line : LinesOf(archive_line)) {
    TakeListingLine(ClassifyLine(line), kCatalogueCapacity, scratch, remembered);
  }
  for (size_t i = 0; i < members.size(); ++i) {
    MemberVerdict verdict;
    if (names[i].dos.empty()) {
      // The listing leaves out what DOS cannot name.
      verdict.place = MemberVerdict::Place::kLeftOut;
      verdict.reason = "no name DOS can hold, so the listing leaves it out";
      view.members.push_back(std::move(verdict));
      continue;
    }
    MemberEntry listed = members[i];
    listed.name = names[i].dos;
    for (const Text& line : LinesOf(MemberLine(listed))) {
      const ListingLine classified = ClassifyLine(line);
      const LineEffect effect =
          TakeListingLine(classified, kCatalogueCapacity, scratch, remembered);
      if (classified.kind != ListingLine::Kind::kOther) {
        verdict = Judge(effect, classified, i, members, names, lookup);
      }
    }
    if (verdict.place == MemberVerdict::Place::kIgnored) {
      verdict.reason = "not an .RLE name, so kavrin does not look at it";
    }
    view.members.push_back(std::move(verdict));
  }
  return view;
}

std::optional<Text> CommentForNext(const CatalogueList& rotation, int position) {
  const int count = rotation.count();
  if (position < 1 || position > count) return std::nullopt;
  const Text& wanted = rotation.entries[position - 1];
  auto leads_there = [&](const Text& comment) {
    return rotation.entries[ChooseNextLogo(rotation, comment) - 1] == wanted;
  };
  // The entry before it, wrapping round; then any other comment that the
  // run's choice turns into it.
  std::vector<Text> candidates = {rotation.entries[(position + count - 2) % count]};
  candidates.insert(candidates.end(), rotation.entries.begin(), rotation.entries.end());
  for (const Text& comment : candidates) {
    if (leads_there(comment)) return comment;
  }
  return std::nullopt;
}

}  // namespace kavrin
