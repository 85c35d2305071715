#include "kvcmd/streams.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

namespace kavrin {
namespace {

TEST(FdOutputTest, FullDeviceIsAnOutputError) {
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  FdOutput output(full.get());
  try {
    output.Write("x");
    FAIL() << "no error";
  } catch (const OutputError& e) {
    EXPECT_EQ(e.code(), dos::kDiskFull);
  }
}

std::string ReadAll(HostInput& input) {
  std::string bytes;
  for (auto chunk = input.Read(); !chunk.empty(); chunk = input.Read()) bytes += chunk;
  return bytes;
}

TEST(HostInputTest, TextModeStopsAtTheFirstCtrlZ) {
  testing::TempDrive drive;
  // Past one read's worth, so the mark falls in a later chunk.
  const std::string text(70000, 'a');
  drive.Write("F", text + "\r\n\x1A" + "after\x1A");
  HostInput as_text(drive.Path("F"), true);
  EXPECT_EQ(ReadAll(as_text), text + "\r\n");
  HostInput as_binary(drive.Path("F"), false);
  EXPECT_EQ(ReadAll(as_binary), text + "\r\n\x1A" + "after\x1A");
}

TEST(HostInputTest, MissingFileIsFileNotFound) {
  testing::TempDrive drive;
  try {
    HostInput input(drive.Path("NONE"), false);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kFileNotFound);
  }
}

}  // namespace
}  // namespace kavrin
