// Whole-buffer decoding takes exactly the members that decode cleanly:
// each damage leaves the member to the stream, which says what is wrong.
// The streams are made by zlib's deflate.

#include "archive/whole_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace kavrin {
namespace {

std::string RawDeflate(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(WholeInflate, TakesOnlyAStreamThatGivesExactlyTheRecordedData) {
  std::string picture;
  for (size_t i = 0; i < 20000; ++i) picture += static_cast<char>((i * i + i / 7) % 253);
  const std::string stream = RawDeflate(picture);
  std::string bad_block = stream;
  bad_block[0] |= 0x06;  // block type 3, which the format reserves
  struct Case {
    const char* name;
    std::string stored;
    size_t size;
    uint32_t crc;
    bool taken;
  };
  const Case cases[] = {
      {"whole", stream, picture.size(), Crc(picture), true},
      {"bytes after the stream's end", stream + "junk", picture.size(), Crc(picture), true},
      {"empty", RawDeflate(""), 0, 0, true},
      {"truncated", stream.substr(0, stream.size() / 2), picture.size(), Crc(picture), false},
      {"a bad block", bad_block, picture.size(), Crc(picture), false},
      {"recorded size larger", stream, picture.size() + 1, Crc(picture), false},
      {"recorded size smaller", stream, picture.size() - 1, Crc(picture), false},
      {"wrong CRC", stream, picture.size(), Crc(picture) ^ 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<char[]> data = InflateWhole(c.stored, c.size, c.crc);
    ASSERT_EQ(data != nullptr, c.taken);
    if (c.taken) EXPECT_EQ(std::string(data.get(), c.size), picture.substr(0, c.size));
  }
}

}  // namespace
}  // namespace kavrin
