#include "archive/legacy_methods.h"

#include "archive/bit_reader.h"
#include "archive/explode.h"
#include "archive/unreduce.h"
#include "archive/unshrink.h"

namespace kavrin {
namespace {

constexpr uint16_t kShrink = 1, kFirstReduce = 2, kLastReduce = 5, kImplode = 6;
constexpr uint16_t kLargeWindowFlag = 1 << 1, kLiteralTreeFlag = 1 << 2;

}  // namespace

std::string DecodeLegacy(uint16_t method, uint16_t flags, std::string_view data, uint64_t size) {
  if (method == kShrink) return Unshrink(data, size);
  if (method >= kFirstReduce && method <= kLastReduce) {
    return Unreduce(data, size, method - kFirstReduce + 1);
  }
  if (method == kImplode) {
    return Explode(data, size, {(flags & kLargeWindowFlag) != 0, (flags & kLiteralTreeFlag) != 0});
  }
  throw DamagedStream("not a method of the early archivers");
}

}  // namespace kavrin
