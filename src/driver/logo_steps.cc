#include "driver/logo_steps.h"

#include "catalogue/catalogue_order.h"
#include "catalogue/listing_reader.h"
#include "rotation/install_logo.h"
#include "rotation/next_logo.h"

namespace kavrin {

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
