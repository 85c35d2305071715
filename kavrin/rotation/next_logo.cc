#include "kavrin/rotation/next_logo.h"

#include "dos/text.h"

namespace kavrin {

// An empty comment means no logo was installed yet: taking the last entry
// as the reference makes the rotation start at the first.
int ChooseNextLogo(const CatalogueList& catalogue, const Text& remembered_logo) {
  const int count = catalogue.count();
  const Text& reference = remembered_logo.empty() ? catalogue.entries.back() : remembered_logo;
  const Text wanted = TrimSpaces(UpperCase(reference));
  auto is_wanted = [&](int i) { return TrimSpaces(UpperCase(catalogue.entries[i - 1])) == wanted; };
  for (int i = 1; i <= count; ++i) {
    if (!is_wanted(i)) continue;
    // Equal entries stand next to each other after the sort; taking the one
    // after the first of them would install the same name for ever.
    while (i < count && is_wanted(i + 1)) ++i;
    return i == count ? 1 : i + 1;
  }
  // A name no longer in the archive: every entry qualifies in the second
  // pass, so the first is the reference and the second is installed.
  return count == 1 ? 1 : 2;
}

}  // namespace kavrin
