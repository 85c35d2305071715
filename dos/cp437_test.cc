#include "dos/cp437.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tool_runs.h"

namespace kavrin {
namespace {

// glibc's own IBM437 converter as the reference for the glyphs.
std::string IconvFrom437(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = bytes;
  std::string out(bytes.size() * 4, '\0');
  char* in_p = in.data();
  char* out_p = out.data();
  size_t in_left = in.size();
  size_t out_left = out.size();
  EXPECT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

TEST(Cp437ToUtf8Test, UpperHalfMatchesTheHostConverter) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(Cp437ToUtf8(byte), IconvFrom437(byte)) << "byte " << c;
  }
}

TEST(Cp437ToUtf8Test, ControlCodesAndAsciiStayAsTheyAre) {
  std::string low;
  for (int c = 0; c < 0x7F; ++c) low += static_cast<char>(c);
  EXPECT_EQ(Cp437ToUtf8(low), low);
  EXPECT_EQ(Cp437ToUtf8("\x7F"), "\u2302");
}

// Python's own code page 437 codec decides what each upper byte is.
TEST(Utf8ToCp437, GivesBackEveryUpperByteFromPythonsCodec) {
  const TempFolder folder;
  const testing::Run run = testing::Python(
      folder.path(),
      "import sys\nsys.stdout.buffer.write(bytes(range(128, 256)).decode('cp437').encode())\n");
  ASSERT_EQ(run.status, 0) << run.err;
  Text expected;
  for (int b = 128; b < 256; ++b) expected += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp437(run.out), expected);
}

TEST(Utf8ToCp437, MarksWhatTheCodePageCannotHold) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"SUNSET.RLE", "SUNSET.RLE"},
      {"\xE2\x82\xAC.RLE", "?.RLE"},  // the euro sign is not in the code page
      {"\xF0\x9F\x98\x80", "?"},      // nor are characters beyond the BMP
      {"A\xC3", "A?"},                // a sequence cut short
      {"\xC0\xAF", "??"},             // an overlong '/' must not become one
      {"\xED\xA0\x80", "???"},        // a surrogate
      {"\x82X", "?X"},                // a stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

// Which variable decides follows POSIX: LC_ALL, then LC_CTYPE, then LANG,
// an empty one counting as unset.
TEST(HostTextIsUtf8, FollowsThePosixOrderOfTheLocaleVariables) {
  const struct {
    std::vector<const char*> env;
    bool utf8;
  } cases[] = {
      {{"LANG=C.UTF-8"}, true},
      {{"LANG=en_US.utf8"}, true},
      {{"LANG=de_DE.UTF-8@euro"}, true},
      {{"LANG=C"}, false},
      {{}, false},
      {{"LC_ALL=C", "LANG=C.UTF-8"}, false},
      {{"LC_ALL=", "LANG=de_DE.UTF-8"}, true},
      {{"LANG=C.UTF-8", "LC_CTYPE=de_DE.ISO-8859-1"}, false},
      {{"LC_CTYPE=C.UTF-8", "LANG=C"}, true},
  };
  for (const auto& c : cases) {
    std::vector<const char*> env = c.env;
    env.push_back(nullptr);
    EXPECT_EQ(HostTextIsUtf8(env.data()), c.utf8) << (c.env.empty() ? "" : c.env[0]);
  }
}

// Expected bytes from Python's cp437 codec: 'ÄÖ'.encode('cp437') == b'\x8e\x99'.
TEST(HostTextToCp437, ConvertsOnlyWhatTheCodePageHoldsWhole) {
  const struct {
    const char* host;
    const char* cp437;
  } cases[] = {
      {"C:\\\xC3\x84\xC3\x96", "C:\\\x8E\x99"},  // typed in UTF-8
      {"SUNSET.RLE", "SUNSET.RLE"},
      {"\xE6\x97\xA5.RLE", "\xE6\x97\xA5.RLE"},  // not in the code page: kept
      {"\x8E\x99", "\x8E\x99"},                    // already code page 437
      {"A\xC3", "A\xC3"},                            // malformed: kept
  };
  for (const auto& c : cases) EXPECT_EQ(HostTextToCp437(c.host), c.cp437) << c.host;
}

TEST(Cp437NameToHost, SpellsCodePageNamesInUtf8AndLeavesUtf8Alone) {
  const struct {
    const char* name;
    const char* host;
  } cases[] = {
      {"\x8E\x99.RLE", "\xC3\x84\xC3\x96.RLE"},
      {"\xC3\x84.RLE", "\xC3\x84.RLE"},  // typed on the host, never converted
      {"WIN.COM", "WIN.COM"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437NameToHost(c.name), c.host) << c.name;
}

}  // namespace
}  // namespace kavrin
