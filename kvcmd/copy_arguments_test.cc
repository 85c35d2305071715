#include "kvcmd/copy_arguments.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// A file as "name:A" (text) or "name:B" (binary), to keep the table short.
std::string Describe(const CopyFile& f) {
  return f.name + (f.text ? ":A" : ":B");
}

struct ArgumentsCase {
  const char* tail;
  std::vector<std::string> sources;
  std::string destination;  // ":A" or ":B" alone when omitted
};

class CopyArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CopyArgumentsTest, ScopesSwitchesAsDos) {
  const ArgumentsCase& c = GetParam();
  const auto parsed = ParseCopyArguments(c.tail);
  ASSERT_TRUE(std::holds_alternative<CopyArguments>(parsed))
      << c.tail << ": " << std::get<Text>(parsed);
  const auto& args = std::get<CopyArguments>(parsed);
  std::vector<std::string> sources;
  for (const CopyFile& s : args.sources) sources.push_back(Describe(s));
  EXPECT_EQ(sources, c.sources) << c.tail;
  EXPECT_EQ(Describe(args.destination), c.destination) << c.tail;
  EXPECT_EQ(args.destination_given, c.destination.size() > 2) << c.tail;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CopyArgumentsTest,
    testing::Values(
        // A single file is copied byte for byte unless told otherwise.
        ArgumentsCase{" W\\win.com W\\wincom.sav", {"W\\win.com:B"},
                      "W\\wincom.sav:B"},
        ArgumentsCase{" a", {"a:B"}, ":B"},
        // The utility's rebuild line.
        ArgumentsCase{" /B W\\system\\win.cnf+W\\system\\vgalogo.lgo+B.RLE W\\WIN.COM",
                      {"W\\system\\win.cnf:B", "W\\system\\vgalogo.lgo:B", "B.RLE:B"},
                      "W\\WIN.COM:B"},
        ArgumentsCase{"/B a b", {"a:B"}, "b:B"},  // as after "COPY/B"
        // A concatenation is text by default, "+" with or without blanks.
        ArgumentsCase{" a+b c", {"a:A", "b:A"}, "c:A"},
        ArgumentsCase{" a + b +c", {"a:A", "b:A", "c:A"}, ":A"},
        ArgumentsCase{" /b a+b", {"a:B", "b:B"}, ":B"},
        // A switch covers the file right before it and those after it.
        ArgumentsCase{" a+b c /B", {"a:A", "b:A"}, "c:B"},
        ArgumentsCase{" a+b/B c", {"a:A", "b:B"}, "c:B"},
        ArgumentsCase{" a/A c", {"a:A"}, "c:A"},
        ArgumentsCase{" /A a c", {"a:A"}, "c:A"},
        ArgumentsCase{" /A a /B c", {"a:B"}, "c:B"},
        ArgumentsCase{" /B a /A+b c", {"a:A", "b:A"}, "c:A"}));

TEST(CopyArgumentsErrorTest, RefusesWithDosTexts) {
  struct Case {
    const char* tail;
    const char* message;
  };
  for (const Case& c : {Case{"", "Required parameter missing"},
                        Case{" /B", "Required parameter missing"},
                        Case{" a+", "Required parameter missing"},
                        Case{" +a b", "Required parameter missing"},
                        Case{" a b c", "Too many parameters - c"},
                        Case{" a b+c", "Too many parameters - +"},
                        Case{" a /X b", "Invalid switch - /X"}}) {
    const auto parsed = ParseCopyArguments(c.tail);
    ASSERT_TRUE(std::holds_alternative<Text>(parsed)) << c.tail;
    EXPECT_EQ(std::get<Text>(parsed), c.message) << c.tail;
  }
}

}  // namespace
}  // namespace kavrin
