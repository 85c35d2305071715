#include "logo/thousands.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(ThousandsTest, CommaBeforeEveryThreeDigitsFromTheRight) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},           {999, "999"},           {1000, "1,000"},
      {47608, "47,608"},  {100000, "100,000"},    {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& [n, shown] : cases) EXPECT_EQ(Thousands(n), shown) << n;
}

}  // namespace
}  // namespace kavrin
