#include "logo/options.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

constexpr OptionSpec kSpecs[] = {
    {"output", 'o', "NAME", "where"},
    {"budget", '\0', "BYTES", "how much"},
    {"quiet", 'q', "", "say less"},
    {"verbose", 'v', "", "say more"},
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> operands;
  std::string error;
};

class ParseOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseOptionsTest, ReadsTheArguments) {
  const Case& c = GetParam();
  const ParsedOptions parsed = ParseOptions(kSpecs, c.args);
  EXPECT_EQ(parsed.error, c.error);
  if (!c.error.empty()) return;
  EXPECT_EQ(parsed.values, c.values);
  EXPECT_EQ(parsed.operands, c.operands);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsTest,
    ::testing::Values(
        Case{"LongWithEquals", {"--output=A.RLE", "x"}, {{"output", "A.RLE"}}, {"x"}, ""},
        Case{"LongThenWord", {"x", "--output", "A.RLE"}, {{"output", "A.RLE"}}, {"x"}, ""},
        Case{"EmptyValueAfterEquals", {"--output="}, {{"output", ""}}, {}, ""},
        Case{"ShortThenWord", {"-o", "B.RLE"}, {{"output", "B.RLE"}}, {}, ""},
        Case{"ShortJoined", {"-oB.RLE"}, {{"output", "B.RLE"}}, {}, ""},
        Case{"BundledFlagsThenValue", {"-qvoC.RLE"},
             {{"quiet", ""}, {"verbose", ""}, {"output", "C.RLE"}}, {}, ""},
        Case{"LastWins", {"--budget=1", "--budget", "2"}, {{"budget", "2"}}, {}, ""},
        Case{"DashesEndOptions", {"--", "--quiet", "-o"}, {}, {"--quiet", "-o"}, ""},
        Case{"LoneDashIsAnOperand", {"-"}, {}, {"-"}, ""},
        Case{"ValueMayStartWithDash", {"-o", "-q"}, {{"output", "-q"}}, {}, ""},
        Case{"UnknownLong", {"--colour"}, {}, {}, "unknown option --colour"},
        Case{"UnknownShort", {"-qx"}, {}, {}, "unknown option -x"},
        Case{"MissingValue", {"--output"}, {}, {}, "option --output needs a value"},
        Case{"MissingShortValue", {"x", "-o"}, {}, {}, "option -o needs a value"},
        Case{"FlagGivenAValue", {"--quiet=yes"}, {}, {}, "option --quiet takes no value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionsHelpTest, EveryLineOfAHelpStartsInOneColumn) {
  constexpr OptionSpec kLong[] = {
      {"fit", '\0', "HOW", "first\nsecond"},
      {"quiet", 'q', "", "say less"},
  };
  EXPECT_EQ(OptionsHelp(kLong),
            "Options:\n"
            "      --fit=HOW  first\n"
            "                 second\n"
            "  -q, --quiet    say less\n");
}

}  // namespace
}  // namespace kavrin
