#pragma once
// The catalogue and rotation steps the run driver calls at steps 200 to
// 400, held as functions so that a test can make one of them fail.

#include <functional>

#include "kavrin/platform/console.h"
#include "kavrin/platform/services.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

struct LogoSteps {
  std::function<void(const Settings&, Services&)> list_archive;
  std::function<void(RunState&, Services&)> open_listing;
  std::function<void(const Settings&, RunState&, Services&, Printer&)> read_listing;
  std::function<void(CatalogueList&)> normalise_names;
  std::function<void(CatalogueList&)> sort_catalogue;
  std::function<int(const CatalogueList&, const Text&)> choose_next_logo;
  std::function<void(const Text&, const Settings&, const RunState&, Services&, Printer&)>
      install_logo;
};

// ListArchive, OpenListing, ReadListing, NormaliseNames, SortCatalogue,
// ChooseNextLogo and InstallLogo.
LogoSteps RealLogoSteps();

}  // namespace kavrin
