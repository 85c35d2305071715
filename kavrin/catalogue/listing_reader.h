#pragma once
// Listing the logo archive and reading the listing into the catalogue.

#include <string_view>

#include "kavrin/platform/console.h"
#include "kavrin/platform/services.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

constexpr float SizeLimit = 47608;  // the largest picture taken, inclusive

// What one upper-cased line of the listing says.
struct ListingLine {
  enum class Kind {
    kOther,    // neither an archive line nor a member line
    kArchive,  // "SEARCHING ZIP:" and a dash at column 14 or later
    kMember,   // ".RLE" at column 62 or later, with an acceptable name
    kLeftOut,  // a member whose name the commands must not see
  };
  Kind kind = Kind::kOther;
  Text comment;    // kArchive: what follows the dash and one separator
  Text entry;      // kMember: the base name cut or padded to 8, then ".RLE"
  float size = 0;  // kMember: the number in the first seven columns
  std::optional<uint32_t> crc;  // kMember: eight hex digits from column 53
};

// Pure. 5 for an archive line whose dash is its last character (and for a
// name too long to pad within the text limit).
ListingLine ClassifyLine(std::string_view upper_line);

// What taking one line did to the catalogue and the remembered logo.
enum class LineEffect {
  kIgnored,       // neither an archive line nor a member line
  kComment,       // an archive line: the remembered logo is its comment
  kTaken,         // a member entered the catalogue
  kOversize,      // a member larger than SizeLimit: left out, with a notice
  kPastCapacity,  // a member after the catalogue is full: left out silently
  kRefused,       // a member whose name the commands must not see
};

// Pure. Takes one classified line into the catalogue (at most capacity
// entries) and the remembered logo, as step 400 does for each line.
LineEffect TakeListingLine(const ListingLine& line, int capacity, CatalogueList& catalogue,
                           Text& remembered_logo);

// Step 200: "pkunzip -v " + LogoDir + "rle.zip > temp.$$$"; first 75 when
// a link or anything but a plain read-write file stands at "temp.$$$".
void ListArchive(const Settings& settings, Services& services);
// Step 300: the lowest free file number, "temp.$$$" opened for input
// (75 as at step 200).
void OpenListing(RunState& state, Services& services);
// Step 400: reads the listing to its end into Catalogue, Listed and
// RememberedLogo,
// prints the oversize notices (not in quiet mode) and closes the listing.
void ReadListing(const Settings& settings, RunState& state, Services& services,
                 Printer& printer);

}  // namespace kavrin
