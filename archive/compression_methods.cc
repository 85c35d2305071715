#include "archive/compression_methods.h"

#include <string_view>

namespace kavrin::method {
namespace {

struct Named {
  uint16_t method;
  std::string_view name;
};
constexpr Named kNames[] = {
    {kStored, "Stored"},     {kShrunk, "Shrunk"}, {kImploded, "Imploded"},
    {kDeflated, "Deflated"}, {kDeflate64, "Deflat64"}, {kBzip2, "BZip2"},
    {kLzma, "LZMA"},         {kZstd, "Zstd"},     {kXz, "XZ"},
    {kPpmd, "PPMd"},
};

}  // namespace

std::string ListedName(uint16_t method) {
  if (method >= kFirstReduced && method <= kLastReduced) {
    return "Reduced" + std::to_string(method - kFirstReduced + 1);
  }
  for (const Named& named : kNames) {
    if (named.method == method) return std::string(named.name);
  }
  return "Unknown";
}

}  // namespace kavrin::method
