/*
 * Checks the way from a host errno to a DOS code, and from there to the words a message shows. The
 * table is tried directly through DosCodeFromErrno; the other tests throw through ThrowErrno and
 * look at the caught DosError, which keeps both the DOS code and the errno.
 */
#include "dos/dos_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(DosCodeFromErrnoTest, MapsHostErrorsAsDosWouldReportThem) {
  // The operation can matter as much as the errno: EIO is 72 on a read but 57 on a write, and
  // EINVAL is 64 on opening but 57 on a write. EXDEV has no case of its own and ends at the final
  // 57.
  const struct { int err; HostOp op; int code; } cases[] = {
      {ENOENT, HostOp::kOpenRead, 53},     {ENOENT, HostOp::kDelete, 53},
      {ENOTDIR, HostOp::kOpenWrite, 76},   {ELOOP, HostOp::kOpenRead, 76},
      {EACCES, HostOp::kOpenWrite, 75},    {EISDIR, HostOp::kOpenWrite, 75},
      {ENOTEMPTY, HostOp::kDelete, 75},    {EROFS, HostOp::kOpenWrite, 70},
      {ETXTBSY, HostOp::kOpenWrite, 70},   {ENOSPC, HostOp::kWrite, 61},
      {ENOSPC, HostOp::kClose, 61},        {EDQUOT, HostOp::kWrite, 61},
      {EFBIG, HostOp::kWrite, 57},         {EMFILE, HostOp::kOpenRead, 67},
      {ENFILE, HostOp::kOpenWrite, 67},    {ENXIO, HostOp::kOpenRead, 68},
      {ENOMEDIUM, HostOp::kOpenRead, 71},  {EIO, HostOp::kRead, 72},
      {EIO, HostOp::kWrite, 57},           {ENAMETOOLONG, HostOp::kOpenRead, 64},
      {EINVAL, HostOp::kOpenWrite, 64},    {EINVAL, HostOp::kWrite, 57},
      {EXDEV, HostOp::kWrite, 57},         {ENOMEM, HostOp::kRead, 14},
      // Starting a program: memory decides between 7 and 5, nothing else.
      {ENOMEM, HostOp::kSpawn, 7},         {EAGAIN, HostOp::kSpawn, 7},
      {ENOENT, HostOp::kSpawn, 5},         {EACCES, HostOp::kSpawn, 5},
      {ENOEXEC, HostOp::kSpawn, 5},        {ENOTDIR, HostOp::kSpawn, 5},
      {E2BIG, HostOp::kSpawn, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosCodeFromErrno(c.err, c.op), c.code)
        << "errno " << c.err << " op " << static_cast<int>(c.op);
}

TEST(DosErrorTest, CarriesItsCodeAndName) {
  try {
    ThrowErrno(ENOENT, HostOp::kOpenRead);
    // Reached only when nothing was thrown, which the catch alone would let pass.
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), 53);
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_EQ(DosErrorName(75), "Path/File access error");
  EXPECT_EQ(DosErrorName(999), "Error 999");
}

// A message says what DOS would, and what the host adds where DOS knows
// nothing like it.
TEST(DosErrorTest, AReasonNamesAFileSizeLimitAsWhatItIs) {
  const struct { int err; const char* reason; } cases[] = {
      {ENOSPC, "Disk full"},
      {EFBIG, "Device I/O error (file too large)"},
      {EIO, "Device I/O error"},
  };
  for (const auto& c : cases) {
    try {
      ThrowErrno(c.err, HostOp::kWrite);
      FAIL();
    } catch (const DosError& e) {
      EXPECT_EQ(DosErrorReason(e), c.reason) << c.err;
    }
  }
  // Code 57 without an errno: host_error is 0, so nothing is added, unlike EFBIG above.
  EXPECT_EQ(DosErrorReason(DosError(dos::kDeviceIoError)), "Device I/O error");
}

}  // namespace
}  // namespace kavrin
