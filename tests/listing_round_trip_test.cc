// The listing contract from both sides: what pkunzip's listing writer
// produces, the utility's listing reader takes in as the listing rules say.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/listing.h"
#include "kavrin/catalogue/listing_reader.h"
#include "testing/fake_platform.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

MemberEntry Member(const Text& name, uint64_t size) {
  MemberEntry m;
  m.size = size;
  m.compressed_size = size / 2;
  m.method = 8;
  m.modified.tm_year = 126;
  m.modified.tm_mon = 11;
  m.modified.tm_mday = 20;
  m.modified.tm_hour = 22;
  m.modified.tm_min = 5;
  m.crc = 0x1A2B3C4D;
  m.name = name;
  return m;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(ListingRoundTrip, WrittenListingGivesTheCatalogueAndTheRememberedLogo) {
  const std::vector<MemberEntry> members = {
      Member("A.RLE", 1000),
      Member("landscape.rle", 900),              // nine letters: cut to eight
      Member("SUN-SET.RLE", 47608),              // at the limit, a dash in the name
      Member("README.TXT", 500),                 // not a picture
      Member("OVER.RLE", 47609),                 // one past the limit
      Member("NINE7.RLE", 9'999'999),            // all seven size columns
      Member("HUGE.RLE", 123'456'789),           // more digits than the columns hold
      Member("AVERYLONGNAMEINDEED.RLE", 30000),  // a long name still lands on its column
      Member("ABCDEFGH.RLE", 0),
  };
  const Text listing =
      FormatListing(ArchiveLine("RLE.ZIP", "sun-set .rle\r\nthe line after", true), members);

  FakePlatform p;
  Settings settings;
  RunState state;
  state.CatalogueCapacity = 200;
  p.files.AddFile("temp.$$$", listing);
  OpenListing(state, p.services);
  ReadListing(settings, state, p.services, p.printer);

  EXPECT_THAT(state.Catalogue.entries,
              ElementsAre("A       .RLE", "LANDSCAP.RLE", "SUN-SET .RLE", "AVERYLON.RLE",
                          "ABCDEFGH.RLE"));
  // The comment's first line after the dash and one separator, upper-cased
  // as every line is read.
  EXPECT_EQ(state.RememberedLogo, "SUN-SET .RLE");

  const std::vector<std::string> notices = LinesOf(p.console.text());
  ASSERT_EQ(notices.size(), 3u) << p.console.text();
  EXPECT_EQ(notices[0], "OVER    .RLE filesize of  47609  greater than 47608: skipping");
  EXPECT_EQ(notices[1], "NINE7   .RLE filesize of  9999999  greater than 47608: skipping");
  // How a number past seven digits is printed is not fixed; it must read as
  // at least the ten million that seven columns cannot hold.
  const std::string prefix = "HUGE    .RLE filesize of  ";
  const std::string suffix = "  greater than 47608: skipping";
  EXPECT_THAT(notices[2], StartsWith(prefix));
  EXPECT_THAT(notices[2], EndsWith(suffix));
  EXPECT_GE(std::stod(notices[2].substr(prefix.size())), 1e7) << notices[2];
}

}  // namespace
}  // namespace kavrin
