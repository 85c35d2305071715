#include "logo/logo_budget.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct BudgetCase {
  std::optional<uint64_t> given;
  std::optional<uint64_t> pieces;
  uint64_t budget;
};

class LogoBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(LogoBudgetTest, IsKavrinsLimitAndWhatWinComHolds) {
  const BudgetCase& c = GetParam();
  EXPECT_EQ(LogoBudget(c.given, c.pieces), c.budget);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogoBudgetTest,
    ::testing::Values(BudgetCase{std::nullopt, std::nullopt, 47608},
                      // 65,280 - 47,608: pieces this large still leave kavrin's limit.
                      BudgetCase{std::nullopt, 17672, 47608},
                      BudgetCase{std::nullopt, 17673, 47607},
                      BudgetCase{std::nullopt, 65280, 0},
                      BudgetCase{std::nullopt, 70000, 0},
                      BudgetCase{30000, 17673, 30000},
                      BudgetCase{60000, std::nullopt, 60000}));

}  // namespace
}  // namespace kavrin
