#include "kavrin/rotation/recorded_comment.h"

#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/fake_files.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

// An archive as Info-ZIP's zip leaves it after "zip -z": its end record and
// the comment are its last bytes.
std::string InfoZipArchive(const std::string& comment) {
  const TempFolder folder;
  folder.Write("B.RLE", "picture");
  const testing::Run made = testing::Shell(
      folder.path(), "zip -q RLE.ZIP B.RLE && printf '%s\\n' " + testing::Quote(comment) +
                         " | zip -q -z RLE.ZIP");
  EXPECT_EQ(made.status, 0) << made.err;
  return folder.Read("RLE.ZIP");
}

TEST(CheckRecordedComment, TheCommentAskedForOrElse57) {
  const std::string zip = InfoZipArchive("B.RLE");
  ASSERT_GT(zip.size(), 27u);
  const std::string front = zip.substr(0, zip.size() - 5);  // up to the comment
  struct Case {
    const char* what;
    std::string archive;
    int code;
  };
  const Case cases[] = {
      {"the comment", zip, 0},
      {"another of the same length", front + "C.RLE", 57},
      {"the old one", InfoZipArchive("A-LONGER.RLE"), 57},
      {"none", InfoZipArchive(""), 57},
      {"padding after it", zip + "\x1a", 57},
      {"a length that does not fit", front.substr(0, front.size() - 2) + "\x04" + '\0' + "B.RLE",
       57},
      {"shorter than a record", "B.RLE", 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.AddFile("\\WINDOWS\\RLE\\RLE.ZIP", c.archive);
    EXPECT_EQ(CodeOf([&] { CheckRecordedComment("\\WINDOWS\\RLE\\RLE.ZIP", "B.RLE", files); }),
              c.code);
  }
  FakeFiles none;
  EXPECT_EQ(CodeOf([&] { CheckRecordedComment("\\WINDOWS\\RLE\\RLE.ZIP", "B.RLE", none); }), 53);
}

}  // namespace
}  // namespace kavrin
