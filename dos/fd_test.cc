#include "dos/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace kavrin {
namespace {

// A pipe takes a large buffer only in pieces: every piece must follow.
TEST(WriteAllTest, DeliversABufferLargerThanThePipeTakesAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read_end(ends[0]);
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = read(read_end.get(), chunk, sizeof chunk)) > 0) received.append(chunk, n);
  });
  {
    UniqueFd write_end(ends[1]);
    EXPECT_EQ(WriteAll(write_end.get(), bytes.data(), bytes.size()), 0);
  }  // closed: the reader sees the end
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST(WriteAllTest, GivesTheErrnoOfTheFailingWrite) {
  UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  EXPECT_EQ(WriteAll(full.get(), "x", 1), ENOSPC);
  EXPECT_EQ(WriteAll(-1, "x", 1), EBADF);
}

TEST(UniqueFdTest, ClosesWhatItOwnsAndHandsItOnWhenMoved) {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fd);
    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);  // still open
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace kavrin
