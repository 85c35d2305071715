#pragma once
// Plain file names in rotation order.

#include "driver/run_state.h"

namespace kavrin {

// Removes every space from every entry.
void NormaliseNames(CatalogueList& catalogue);
// Gap-halving exchange sort, ascending in unsigned byte order.
void SortCatalogue(CatalogueList& catalogue);

}  // namespace kavrin
