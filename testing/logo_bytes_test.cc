#include "testing/logo_bytes.h"

#include <gtest/gtest.h>

#include "rle/rle_decoder.h"

namespace kavrin::testing {
namespace {

// The pictures the system tests install must pass the check the run makes
// before the rebuild, at every size they use, odd ones included.
TEST(LogoBytes, IsALogoOfExactlyTheSizeAsked) {
  for (const size_t size : {120, 121, 122, 125, 200, 301, 3000, 40000, 47608, 47609}) {
    const std::string bytes = LogoBytes(size, static_cast<unsigned>(size));
    EXPECT_EQ(bytes.size(), size);
    const DecodedRle decoded =
        DecodeRle(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(decoded.ok()) << size << ": " << decoded.error;
  }
  EXPECT_NE(LogoBytes(3000, 1), LogoBytes(3000, 2));
}

}  // namespace
}  // namespace kavrin::testing
