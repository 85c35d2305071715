#pragma once
// Plain file names in rotation order.

#include "kavrin/run/run_state.h"

namespace kavrin {

// Removes every space (and only the space) from every entry.
void NormaliseNames(CatalogueList& catalogue);
// Gap-halving exchange sort, ascending in unsigned byte order (CompareText).
// A separate routine: the caller holds step 16000 around it.
void SortCatalogue(CatalogueList& catalogue);

}  // namespace kavrin
