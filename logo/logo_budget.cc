#include "logo/logo_budget.h"

#include <algorithm>

#include "kavrin/catalogue/listing_reader.h"

namespace kavrin {

uint64_t LogoBudget(std::optional<uint64_t> override_bytes, std::optional<uint64_t> pieces_bytes) {
  if (override_bytes) return *override_bytes;
  const auto limit = static_cast<uint64_t>(SizeLimit);
  if (!pieces_bytes) return limit;
  if (*pieces_bytes >= kComProgramLimit) return 0;
  return std::min(limit, kComProgramLimit - *pieces_bytes);
}

}  // namespace kavrin
