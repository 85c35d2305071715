/*
 * Feeds argument lists to AnswerHostWords with string streams in place of the real outputs. A
 * table covers the exit code and the text on both streams, and two further tests look at the
 * help's content and at an output that fails. AnswerHostWordsOnStdio is not exercised here.
 */
#include "kavrin/driver/host_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace kavrin {
namespace {

struct HostWordsCase {
  const char* what;
  std::vector<std::string> args;
  int exit_code;  // -1: the run goes ahead
  const char* out_starts;
  const char* err_holds;
};

// GoogleTest finds this by argument type and names a failing row by its description instead of
// dumping the struct's bytes.
void PrintTo(const HostWordsCase& c, std::ostream* os) { *os << c.what; }

class AnswerHostWordsTest : public ::testing::TestWithParam<HostWordsCase> {};

TEST_P(AnswerHostWordsTest, Table) {
  const HostWordsCase& c = GetParam();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(AnswerHostWords(c.args, out, err), c.exit_code);
  EXPECT_TRUE(out.str().starts_with(c.out_starts)) << out.str();
  // An empty string is a prefix of any text, so the check above proves nothing for such a row;
  // silence has to be tested separately. The same goes for err_holds below.
  if (*c.out_starts == '\0') {
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_NE(err.str().find(c.err_holds), std::string::npos) << err.str();
  if (*c.err_holds == '\0') {
    EXPECT_EQ(err.str(), "");
  }
}

// Three rows spell out 3.1b and must follow a change of kVersion. In the "--quiet", "--help" row
// the refusal wins because it comes first, and no usage text may appear.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerHostWordsTest,
    ::testing::Values(
        HostWordsCase{"no words", {}, -1, "", ""},
        HostWordsCase{"DOS words only", {"/W=C:\\WIN", "{*}", "/Z=D:"}, -1, "", ""},
        HostWordsCase{"one dash is a DOS word", {"-help", "/?"}, -1, "", ""},
        HostWordsCase{"help", {"--help"}, 0, "Usage: kavrin [/W=dir] [/Z=dir] [{*}]\n", ""},
        HostWordsCase{"version", {"--version"}, 0, "kavrin 3.1b\n", ""},
        HostWordsCase{"among DOS words", {"{*}", "/W=C:\\", "--version"}, 0, "kavrin 3.1b\n", ""},
        HostWordsCase{"the first decides", {"--version", "--help"}, 0, "kavrin 3.1b\n", ""},
        HostWordsCase{"an unknown one", {"--quiet", "--help"}, 2, "", "unknown option --quiet"},
        HostWordsCase{"case counts", {"--HELP"}, 2, "", "--HELP"},
        HostWordsCase{"two dashes alone", {"--"}, 2, "", "--"}));

// What --help tells: what the program does, its words, the drive mapping
// and where to read more.
TEST(AnswerHostWords, HelpNamesTheWordsTheDrivesAndWhereToReadMore) {
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(AnswerHostWords({"--help"}, out, err), 0);
  // Parts are looked for anywhere in the text, so the help can be reworded or laid out anew as
  // long as it still mentions them.
  for (const char* part : {"WIN.COM", "RLE.ZIP", "/W=dir", "/Z=dir", "{*}", "DOSDRIVE_C",
                           "DOSDRIVE_D", "man kavrin", "README"})
    EXPECT_NE(out.str().find(part), std::string::npos) << part;
}

// A full disk or a closed pipe must not pass for an answer given.
TEST(AnswerHostWords, AnAnswerThatCannotBeWrittenIs1) {
  std::ostringstream out;
  // With badbit set beforehand the insertions write nothing and the stream still tests false after
  // the flush, which gives 1 instead of 0.
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  EXPECT_EQ(AnswerHostWords({"--version"}, out, err), 1);
}

}  // namespace
}  // namespace kavrin
