#include "kavrin/catalogue/catalogue_order.h"

#include <utility>

#include "dos/text.h"

namespace kavrin {

void NormaliseNames(CatalogueList& catalogue) {
  for (Text& entry : catalogue.entries) std::erase(entry, ' ');
}

// The order is the rotation order users have come to know, so the sort is
// kept as it has always been: halve the gap, and sink each entry down its
// chain of gaps while it is not smaller than the one a gap further on. Equal
// entries are exchanged too; nothing shows it.
void SortCatalogue(CatalogueList& catalogue) {
  auto& e = catalogue.entries;  // entry k is e[k - 1]
  const int count = catalogue.count();
  for (int gap = count / 2; gap > 0; gap /= 2) {
    for (int i = 1; i <= count - gap; ++i) {
      for (int j = i; j >= 1; j -= gap) {
        if (CompareText(e[j - 1], e[j + gap - 1]) < 0) break;
        std::swap(e[j - 1], e[j + gap - 1]);
      }
    }
  }
}

}  // namespace kavrin
