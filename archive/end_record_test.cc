#include "archive/end_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tool_runs.h"

namespace kavrin {
namespace {

// An end record of 22 bytes, the comment's length in its last two.
std::string Record(uint16_t comment_length) {
  std::string record("PK\x05\x06", 4);
  record += std::string(16, '\0');
  record += static_cast<char>(comment_length & 0xFF);
  record += static_cast<char>(comment_length >> 8);
  return record;
}

TEST(EndRecordCandidates, SignaturesWhoseRecordAndCommentFitNearestTheEndFirst) {
  const std::string sig("PK\x05\x06", 4);
  struct Case {
    const char* what;
    std::string tail;
    std::vector<size_t> found;
  };
  const Case cases[] = {
      {"record alone", Record(0), {0}},
      {"after data, with its comment", std::string(10, 'x') + Record(3) + "abc", {10}},
      {"two in a row", Record(0) + Record(0), {22, 0}},
      {"one inside the other's comment", Record(22) + Record(0), {22, 0}},
      {"comment past the end", Record(5) + "ab", {}},
      {"signature in the last 21 bytes", Record(0) + sig + "zz", {0}},
      {"fewer bytes than a record", sig + std::string(10, '\0'), {}},
      {"after P bytes", "PPP" + Record(0), {3}},
      {"P and partial signatures only", "PK\x05PKPK\x06\x06P" + std::string(30, 'P'), {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EndRecordCandidates(c.tail), c.found) << c.what;
}

// The record comes from an archive Python wrote, and Python reads the
// rewritten archive back.
TEST(EndRecordWithComment, GivesAnArchiveThatPythonReadsWithTheNewComment) {
  const TempFolder folder;
  ASSERT_EQ(testing::Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile('A.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('B.RLE', b'picture' * 100)
    z.comment = b'OLD.RLE'
)")
                .status,
            0);
  const std::string archive = folder.Read("A.ZIP");
  const std::string record = archive.substr(archive.size() - kEndRecordSize - 7, kEndRecordSize);
  EXPECT_TRUE(IsEndRecord(record, 7));
  EXPECT_FALSE(IsEndRecord(record, 6));
  EXPECT_FALSE(IsEndRecord(archive.substr(0, kEndRecordSize), 7));

  const std::string comment = "\x82N" + std::string(300, 'X');
  folder.Write("NEW.ZIP", archive.substr(0, archive.size() - kEndRecordSize - 7) +
                              EndRecordWithComment(record, comment));
  const testing::Run run = testing::Python(folder.path(), R"(
import sys, zipfile
with zipfile.ZipFile('NEW.ZIP') as z:
    assert z.testzip() is None
    assert z.read('B.RLE') == b'picture' * 100
    sys.stdout.buffer.write(z.comment)
)");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, comment);
}

}  // namespace
}  // namespace kavrin
