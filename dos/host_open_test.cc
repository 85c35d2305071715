#include "dos/host_open.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

// Binds a socket at path, the way a daemon would leave one in a folder.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
}

TEST(OpenPlainFileTest, OpensFilesAndTheNullDeviceAndRefusesTheRest) {
  TempFolder folder;
  folder.Write("FILE", "x");
  folder.MakeFolder("DIR");
  ASSERT_EQ(mkfifo(folder.Path("PIPE").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.Path("ZERO").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", folder.Path("NULL").c_str()), 0);
  MakeSocket(folder.Path("SOCKET"));
  folder.Write("LOCKED", "keep");
  ASSERT_EQ(chmod(folder.Path("LOCKED").c_str(), 0444), 0);
  ASSERT_EQ(symlink("FILE", folder.Path("LINK").c_str()), 0);
  ASSERT_EQ(symlink("GONE", folder.Path("DANGLING").c_str()), 0);
  struct Case {
    const char* name;
    int flags;
    int code;  // 0: opened
  };
  for (const Case& c : {Case{"FILE", O_RDONLY, 0},
                        Case{"FILE", O_WRONLY | O_APPEND, 0},
                        Case{"NEW", O_WRONLY | O_CREAT | O_TRUNC, 0},
                        Case{"NULL", O_RDONLY, 0},
                        Case{"NULL", O_WRONLY | O_TRUNC, 0},
                        Case{"MISSING", O_RDONLY, 53},
                        Case{"DIR", O_RDONLY, 75},
                        Case{"PIPE", O_RDONLY, 75},
                        Case{"PIPE", O_WRONLY | O_CREAT | O_TRUNC, 75},
                        Case{"ZERO", O_RDONLY, 75},
                        Case{"SOCKET", O_RDONLY, 75},
                        // No write bit: refused for writing whoever asks.
                        Case{"LOCKED", O_RDONLY, 0},
                        Case{"LOCKED", O_WRONLY | O_CREAT | O_TRUNC, 75},
                        Case{"LOCKED", O_WRONLY | O_APPEND, 75},
                        // A link to a file is followed, unless told not to;
                        // a dangling one never makes its target.
                        Case{"LINK", O_WRONLY | O_CREAT | O_APPEND, 0},
                        Case{"LINK", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 75},
                        Case{"LINK", O_RDONLY | O_NOFOLLOW, 75},
                        Case{"DANGLING", O_WRONLY | O_CREAT | O_TRUNC, 75},
                        Case{"DANGLING", O_RDONLY, 53},
                        // Expected missing, but there: as without O_EXCL.
                        Case{"FILE", O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0},
                        Case{"LINK", O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0},
                        Case{"LINK", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 75},
                        Case{"DANGLING", O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 75},
                        Case{"LOCKED", O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 75},
                        Case{"PIPE", O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 75},
                        Case{"DIR", O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 75},
                        Case{"NEW2", O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0}}) {
    int fd = -1;
    const HostOp op = (c.flags & O_ACCMODE) == O_RDONLY ? HostOp::kOpenRead : HostOp::kOpenWrite;
    EXPECT_EQ(CodeOf([&] { fd = OpenPlainFile(folder.Path(c.name), c.flags, op); }), c.code)
        << c.name << " " << c.flags;
    if (fd < 0) continue;
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
    close(fd);
  }
  EXPECT_EQ(folder.Read("LOCKED"), "keep");
  EXPECT_EQ(folder.Read("FILE"), "x");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("GONE")));
}

// A caller that only looks at a file keeps O_NONBLOCK, and is told what
// was opened; what is refused is refused as without it.
TEST(OpenPlainFileTest, KeepsONonblockWhenAskedAndTellsWhatItOpened) {
  TempFolder folder;
  folder.Write("FILE", "four");
  ASSERT_EQ(mkfifo(folder.Path("PIPE").c_str(), 0644), 0);
  struct stat st {};
  const int fd = OpenPlainFile(folder.Path("FILE"), O_RDONLY | O_NONBLOCK, HostOp::kOpenRead, &st);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  struct stat own {};
  ASSERT_EQ(fstat(fd, &own), 0);
  EXPECT_EQ(st.st_ino, own.st_ino);
  EXPECT_EQ(st.st_size, 4);
  close(fd);
  EXPECT_EQ(CodeOf([&] {
              OpenPlainFile(folder.Path("PIPE"), O_RDONLY | O_NONBLOCK, HostOp::kOpenRead);
            }),
            75);
}

// The device paths themselves: the null device by its own name, and
// another device by its own name, which is no null device.
TEST(OpenPlainFileTest, TellsTheNullDeviceByItsPathFromOtherDevices) {
  const int fd = OpenPlainFile("/dev/null", O_WRONLY | O_TRUNC, HostOp::kOpenWrite);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_EQ(CodeOf([] { OpenPlainFile("/dev/zero", O_RDONLY, HostOp::kOpenRead); }), 75);
  EXPECT_EQ(CodeOf([] { OpenPlainFile("/dev/full", O_WRONLY, HostOp::kOpenWrite); }), 75);
}

}  // namespace
}  // namespace kavrin
