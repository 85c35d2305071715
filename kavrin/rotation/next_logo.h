#pragma once
// The choice of the logo after the remembered one.

#include "kavrin/run/run_state.h"

namespace kavrin {

// Position k (1 to count) of the logo to install; count must be at least 1.
int ChooseNextLogo(const CatalogueList& catalogue, const Text& remembered_logo);

}  // namespace kavrin
