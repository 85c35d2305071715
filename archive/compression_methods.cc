#include "archive/compression_methods.h"

#include <string_view>

namespace kavrin::method {
namespace {

struct Named {
  uint16_t method;
  std::string_view name;
};
constexpr Named kNames[] = {
    {kStored, "Stored"},       {kShrunk, "Shrunk"},       {kFirstReduced, "Reduced1"},
    {kFirstReduced + 1, "Reduced2"}, {kFirstReduced + 2, "Reduced3"}, {kLastReduced, "Reduced4"},
    {kImploded, "Imploded"},   {kDeflated, "Deflated"},   {kDeflate64, "Deflat64"},
    {kBzip2, "BZip2"},         {kLzma, "LZMA"},           {kZstd, "Zstd"},
    {kXz, "XZ"},               {kPpmd, "PPMd"},
};
static_assert(kLastReduced == kFirstReduced + 3, "four reducing factors");

}  // namespace

std::string_view ListedName(uint16_t method) {
  for (const Named& named : kNames) {
    if (named.method == method) return named.name;
  }
  return "Unknown";
}

}  // namespace kavrin::method
