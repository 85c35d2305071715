/*
 * Fills a LogoSteps with the real catalogue and rotation functions, so that its user calls them
 * through the table.
 */
#include "kavrin/driver/logo_steps.h"

#include "kavrin/catalogue/catalogue_order.h"
#include "kavrin/catalogue/listing_reader.h"
#include "kavrin/rotation/install_logo.h"
#include "kavrin/rotation/next_logo.h"

namespace kavrin {

// Designated initialisers must keep the order in which LogoSteps declares its members.
LogoSteps RealLogoSteps() {
  return LogoSteps{
      .list_archive = ListArchive,
      .open_listing = OpenListing,
      .read_listing = ReadListing,
      .normalise_names = NormaliseNames,
      .sort_catalogue = SortCatalogue,
      .choose_next_logo = ChooseNextLogo,
      .install_logo = InstallLogo,
  };
}

}  // namespace kavrin
