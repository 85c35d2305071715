#include "kavrin/platform/file_facts.h"

#include "dos/dos_error.h"

namespace kavrin {

uint16_t ScratchRefusal(const FileFacts& facts) {
  if (!facts.exists) return 0;
  if (facts.link || facts.other_names || !facts.plain || facts.read_only)
    return dos::kPathFileAccessError;
  return 0;
}

// A link is followed only to a target that exists: through a dangling one
// a write would create a file wherever the link points.
uint16_t ReplaceRefusal(const FileFacts& facts) {
  if (!facts.exists) return 0;
  if (facts.target_missing || !facts.plain || facts.read_only) return dos::kPathFileAccessError;
  if (!facts.owner_kept) return dos::kPermissionDenied;
  return 0;
}

}  // namespace kavrin
