#include "archive/legacy_methods.h"

#include "archive/bit_reader.h"
#include "archive/compression_methods.h"
#include "archive/explode.h"
#include "archive/unreduce.h"
#include "archive/unshrink.h"

namespace kavrin {
namespace {

constexpr uint16_t kLargeWindowFlag = 1 << 1, kLiteralTreeFlag = 1 << 2;

}  // namespace

std::string DecodeLegacy(uint16_t method, uint16_t flags, std::string_view data, uint64_t size) {
  if (method == method::kShrunk) return Unshrink(data, size);
  if (method >= method::kFirstReduced && method <= method::kLastReduced) {
    return Unreduce(data, size, method - method::kFirstReduced + 1);
  }
  if (method == method::kImploded) {
    return Explode(data, size, {(flags & kLargeWindowFlag) != 0, (flags & kLiteralTreeFlag) != 0});
  }
  throw DamagedStream("not a method of the early archivers");
}

}  // namespace kavrin
