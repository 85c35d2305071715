#pragma once
// Listing the logo archive and reading the listing into the catalogue.

#include "driver/run_state.h"
#include "driver/settings.h"
#include "platform/console.h"
#include "platform/services.h"

namespace kavrin {

constexpr float SizeLimit = 47608;  // the largest picture taken, inclusive

// Step 200: "pkunzip -v " + LogoDir + "rle.zip > temp.$$$".
void ListArchive(const Settings& settings, Services& services);
// Step 300: the lowest free file number, "temp.$$$" opened for input.
void OpenListing(RunState& state, Services& services);
// Step 400: reads the listing to its end into Catalogue and RememberedLogo,
// prints the oversize notices (not in quiet mode) and closes the listing.
void ReadListing(const Settings& settings, RunState& state, Services& services,
                 Printer& printer);

}  // namespace kavrin
