/*
 * Runs both refusal rules over one table of file facts, so a row shows side by side where the
 * scratch rule and the replace rule part. Apart from the empty entry, rows start from a plain,
 * writable file that both rules accept and change just the fields under test. The expected codes
 * are 0, 70 or 75.
 */
#include "kavrin/platform/file_facts.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

FileFacts Plain() {
  FileFacts facts;
  facts.exists = true;
  facts.plain = true;
  facts.size = 100;
  return facts;
}

struct FactsCase {
  const char* what;
  FileFacts facts;
  uint16_t scratch;  // ScratchRefusal
  uint16_t replace;  // ReplaceRefusal
};

// gtest finds this by argument-dependent lookup and names the row in a failure instead of dumping
// the struct's bytes.
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.what; }

FactsCase With(const char* what, void (*change)(FileFacts&), uint16_t scratch,
               uint16_t replace) {
  FileFacts facts = Plain();
  change(facts);
  return {what, facts, scratch, replace};
}

class FileFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FileFactsTest, Refusals) {
  const FactsCase& c = GetParam();
  EXPECT_EQ(ScratchRefusal(c.facts), c.scratch);
  EXPECT_EQ(ReplaceRefusal(c.facts), c.replace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileFactsTest,
    ::testing::Values(
        FactsCase{"nothing there", FileFacts{}, 0, 0},
        With("a plain file", [](FileFacts&) {}, 0, 0),
        With("read-only", [](FileFacts& f) { f.read_only = true; }, 75, 75),
        With("a link to a plain file", [](FileFacts& f) { f.link = true; }, 75, 0),
        With("a dangling link",
             [](FileFacts& f) {
               f.link = true;
               f.target_missing = true;
               // Plain() set this to true, but with no target there is no regular file to
               // describe.
               f.plain = false;
             },
             75, 75),
        With("a link to a read-only file",
             [](FileFacts& f) {
               f.link = true;
               f.read_only = true;
             },
             75, 75),
        With("a second hard link", [](FileFacts& f) { f.other_names = true; }, 75, 0),
        With("a folder or a device", [](FileFacts& f) { f.plain = false; }, 75, 75),
        With("another user's file", [](FileFacts& f) { f.owner_kept = false; }, 0, 70),
        With("another user's read-only file",
             [](FileFacts& f) {
               // Both of ReplaceRefusal's reasons hold here; read-only is tested before the owner,
               // so 75 wins over 70.
               f.owner_kept = false;
               f.read_only = true;
             },
             75, 75)));

}  // namespace
}  // namespace kavrin
