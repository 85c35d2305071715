#include "archive/tool_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/fd.h"

namespace kavrin {
namespace {

// What the pipe holds now, without waiting for more.
std::string Drain(int fd) {
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

// Standard output is held until the tool flushes it; messages go at once,
// so that a message is seen even when the tool then dies.
TEST(ToolOutput, BufferedWaitsForFlushUnbufferedWritesAtOnce) {
  for (const auto mode : {ToolOutput::Mode::kBuffered, ToolOutput::Mode::kUnbuffered}) {
    const bool buffered = mode == ToolOutput::Mode::kBuffered;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const UniqueFd reader(ends[0]), writer(ends[1]);
    ToolOutput out(writer.get(), mode);
    out << "  Extracting: " << "A.RLE" << "\n";
    EXPECT_EQ(Drain(reader.get()), buffered ? "" : "  Extracting: A.RLE\n") << buffered;
    EXPECT_EQ(out.Flush(), 0);
    EXPECT_EQ(Drain(reader.get()), buffered ? "  Extracting: A.RLE\n" : "") << buffered;
  }
}

// A full disk is told by the flush that meets it and by every later one,
// as the first error: the listing's caller reports it once, whenever it asks.
TEST(ToolOutput, TheFirstFailedWriteStaysTold) {
  const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  ToolOutput out(full.get(), ToolOutput::Mode::kBuffered);
  out << "listing";
  EXPECT_EQ(out.Flush(), ENOSPC);
  out << "more";
  EXPECT_EQ(out.Flush(), ENOSPC);
}

TEST(ToolOutput, WithoutADescriptorItKeepsTheText) {
  ToolOutput kept;
  kept << "PKUNZIP: " << "finding X.RLE: not in RLE.ZIP" << "\n";
  EXPECT_EQ(kept.Flush(), 0);
  EXPECT_EQ(kept.text(), "PKUNZIP: finding X.RLE: not in RLE.ZIP\n");
}

}  // namespace
}  // namespace kavrin
