#include "kavrin/platform/line_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/dos_code_of.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::string_literals;

// Hands out bytes at most chunk at a time, so that a CR LF or a Ctrl-Z can
// fall on the edge between two fills.
LineReader::Fill FillFrom(std::string bytes, size_t chunk) {
  auto pos = std::make_shared<size_t>(0);
  return [bytes = std::move(bytes), chunk, pos](char* buffer, size_t size) {
    const size_t n = std::min({chunk, size, bytes.size() - *pos});
    bytes.copy(buffer, n, *pos);
    *pos += n;
    return n;
  };
}

std::vector<Text> ReadAll(LineReader& reader) {
  std::vector<Text> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

TEST(LineReaderTest, ReadsDosLines) {
  const struct { std::string bytes; std::vector<Text> lines; } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},               // a lone LF stays in the line
      {"A\n", {"A\n"}},
      {"A\n\rB", {"A\n", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\r\n\r\n", {"A", ""}},
      {"\r\n", {""}},
      {"A\0B\0\r\n"s, {"AB"}},               // NUL is dropped
      {"\0\0"s, {""}},
      {"A\r\nB\x1a" "C\r\n", {"A", "B"}},    // Ctrl-Z ends the file
      {"A\r\x1a", {"A"}},
      {"\x1a" "A\r\n", {}},
      {"", {}},
      {"LAST", {"LAST"}},                    // no line end on the last line
  };
  for (size_t chunk : {1, 2, 3, 8192}) {
    for (const auto& c : cases) {
      LineReader reader(FillFrom(c.bytes, chunk));
      EXPECT_THAT(ReadAll(reader), ElementsAreArray(c.lines)) << c.bytes << " chunk " << chunk;
      EXPECT_TRUE(reader.AtEnd());
      EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 62);
    }
  }
}

// Long lines are looked through many bytes at a time: each mark is found
// wherever it stands among forty bytes, and each reads as it does alone.
TEST(LineReaderTest, FindsEachMarkAtAnyPlaceOfALongLine) {
  const std::string body = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  for (size_t at = 0; at < body.size(); ++at) {
    const std::string before = body.substr(0, at), after = body.substr(at);
    const struct { char mark; std::vector<Text> lines; } cases[] = {
        {'\r', {before, after}},
        {'\0', {before + after}},
        {'\x1a', at == 0 ? std::vector<Text>{} : std::vector<Text>{before}},
    };
    for (const auto& c : cases) {
      for (size_t chunk : {7, 8192}) {
        LineReader reader(FillFrom(before + c.mark + after, chunk));
        EXPECT_THAT(ReadAll(reader), ElementsAreArray(c.lines))
            << "mark " << int(c.mark) << " at " << at << " chunk " << chunk;
      }
    }
  }
}

// The longest text is 32767 bytes: a longer line fails as joining texts
// past the limit does, and the reader goes on after it.
TEST(LineReaderTest, LineOverTheTextLimitIs5AndIsSkipped) {
  const std::string longest(32767, 'x');
  LineReader reader(FillFrom(longest + "\r\n" + longest + "y\r\n" +
                             std::string(100000, 'z') + "\rNEXT", 4096));
  EXPECT_EQ(reader.ReadLine(), longest);
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 5);
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 5);
  EXPECT_THAT(ReadAll(reader), ElementsAre("NEXT"));
}

TEST(LineReaderTest, NulBytesDoNotCountTowardsTheLimit) {
  const std::string line = std::string(32767, 'x') + std::string(10, '\0');
  LineReader reader(FillFrom(line + "\r\n", 8192));
  EXPECT_EQ(reader.ReadLine(), std::string(32767, 'x'));
}

TEST(LineReaderTest, ReadErrorsPassThrough) {
  LineReader reader([](char*, size_t) -> size_t { ThrowDos(dos::kDiskMediaError); });
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 72);
}

}  // namespace
}  // namespace kavrin
