#include "dos/file_error.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct MessageCase {
  const char* what;
  FileError error;
  const char* message;
  uint16_t code;
};

TEST(FileErrorTest, NamesTheOperationTheFileItsHostPathAndTheReason) {
  const MessageCase cases[] = {
      {"own reason", FileError("extracting", "A.RLE", "CRC error"), "extracting A.RLE: CRC error", 0},
      {"DOS error", FileError("reading", "C:\\WINDOWS\\WIN.COM", DosError(dos::kPermissionDenied),
                              "/srv/c/WINDOWS/WIN.COM"),
       "reading C:\\WINDOWS\\WIN.COM (/srv/c/WINDOWS/WIN.COM): Permission denied", 70},
      {"host path is the name", FileError("reading", "pic.png", DosError(dos::kFileNotFound), "pic.png"),
       "reading pic.png: File not found", 53},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(c.error.what(), c.message);
    EXPECT_EQ(c.error.dos_code(), c.code);
  }
}

TEST(FileErrorTest, NamingTurnsADosErrorIntoOneAndPassesValuesThrough) {
  EXPECT_EQ(Naming("reading", "A.RLE", [] { return 7; }), 7);
  try {
    Naming("writing", "B.RLE", "/tmp/B.RLE", [] { ThrowDos(dos::kDiskFull); });
    FAIL() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), "writing");
    EXPECT_EQ(e.dos_name(), "B.RLE");
    EXPECT_EQ(e.host_path(), "/tmp/B.RLE");
    EXPECT_EQ(e.dos_code(), dos::kDiskFull);
  }
}

}  // namespace
}  // namespace kavrin
