// What a journal left by an update cut short calls for, from the archive as
// it is found: each state a kill or a host crash can leave, a later update
// made through another name, and journals no update could have written.

#include "archive/tail_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace kavrin {
namespace {

// An end record (a directory of 3 entries, 150 bytes at 1000) with comment,
// then padding.
std::string Tail(const std::string& comment, const std::string& padding = "") {
  std::string record("PK\x05\x06\0\0\0\0\x03\0\x03\0\x96\0\0\0\xe8\x03\0\0", 20);
  record += static_cast<char>(comment.size() & 0xFF);
  record += static_cast<char>(comment.size() >> 8);
  return record + comment + padding;
}

constexpr uint64_t kOffset = 1150;
const std::string kKept(150, 'd');

TailChange Change(const std::string& old_tail, const std::string& new_tail) {
  TailChange change;
  change.kept_from = kOffset - kKept.size();
  change.kept_crc = Crc32(kKept);
  change.offset = kOffset;
  change.old_tail = old_tail;
  change.new_tail = new_tail;
  return change;
}

struct Case {
  const char* name;
  TailChange change;
  std::string tail;  // the archive's bytes from the offset on
  bool kept_whole;   // the bytes in front of the tail as the journal says
  Recovery expected;
};

const std::string kShort = Tail("B.RLE"), kLong = Tail("MIDDLE-OF-THE-ROAD.RLE");

// A tail written over another up to cut.
std::string Over(const std::string& under, const std::string& over, size_t cut) {
  std::string tail = under;
  if (tail.size() < cut) tail.resize(cut, '\0');
  return tail.replace(0, cut, over.substr(0, cut));
}

const Case kCases[] = {
    {"new tail whole, shorter", Change(kLong, kShort), kShort, true, Recovery::kForward},
    {"new tail whole, longer", Change(kShort, kLong), kLong, true, Recovery::kForward},
    {"old tail untouched", Change(kLong, kShort), kLong, true, Recovery::kDiscard},
    {"old tail with padding untouched", Change(Tail("A.RLE", "\x1a\x1a"), kShort),
     Tail("A.RLE", "\x1a\x1a"), true, Recovery::kDiscard},
    {"shorter tail written, not cut", Change(kLong, kShort), Over(kLong, kShort, kShort.size()),
     true, Recovery::kBack},
    {"longer tail half written", Change(kShort, kLong), Over(kShort, kLong, 35), true,
     Recovery::kBack},
    {"longer tail, the file grown with zeros", Change(kShort, kLong),
     Over(kShort, kLong, kShort.size()) + std::string(kLong.size() - kShort.size(), '\0'), true,
     Recovery::kBack},
    {"a later update, longer", Change(kLong, kShort), Tail("SOME-OTHER-NAME.RLE"), true,
     Recovery::kDiscard},
    {"a later update, as long as the new", Change(kLong, kShort), Tail("C.RLE"), true,
     Recovery::kDiscard},
    {"a later update, no comment", Change(kLong, kShort), Tail(""), true, Recovery::kDiscard},
    {"the bytes in front changed", Change(kLong, kShort), kShort, false, Recovery::kMisfit},
    {"no end record at the offset", Change(kLong, kShort), std::string(40, 'x'), true,
     Recovery::kMisfit},
    {"old tail no end record", Change(std::string(30, 'x'), kShort), kShort, true,
     Recovery::kMisfit},
    {"old comment past the old tail", Change(kLong.substr(0, 30), kShort), kShort, true,
     Recovery::kMisfit},
    {"new tail longer than its comment", Change(kLong, kShort + "x"), kShort, true,
     Recovery::kMisfit},
    {"tails of different records", Change(kLong, "PK\x05\x06" + std::string(16, '\x7f') +
                                                     kShort.substr(20)),
     kLong, true, Recovery::kMisfit},
};

TEST(DecideRecovery, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<uint32_t> crc = c.kept_whole ? Crc32(kKept) : Crc32(kKept + "x");
    EXPECT_EQ(DecideRecovery(c.change, kOffset + c.tail.size(), crc, c.tail), c.expected);
  }
}

TEST(DecideRecovery, AFileCutInFrontOfTheTailIsNoneOfOurs) {
  EXPECT_EQ(DecideRecovery(Change(kLong, kShort), kOffset - 1, std::nullopt, ""),
            Recovery::kMisfit);
}

TEST(Journal, RoundTripsAndATornOneIsNoJournalButMayBeOurs) {
  TailChange change = Change(kLong, kShort);
  change.device = 0x1234'5678'9abc;
  change.inode = 42;
  const std::string journal = EncodeJournal(change);
  const std::optional<TailChange> back = DecodeJournal(journal);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->device, change.device);
  EXPECT_EQ(back->inode, change.inode);
  EXPECT_EQ(back->kept_from, change.kept_from);
  EXPECT_EQ(back->kept_crc, change.kept_crc);
  EXPECT_EQ(back->offset, change.offset);
  EXPECT_EQ(back->old_tail, change.old_tail);
  EXPECT_EQ(back->new_tail, change.new_tail);
  for (const size_t length : {size_t{0}, size_t{3}, size_t{8}, journal.size() - 1}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(DecodeJournal(journal.substr(0, length)));
    EXPECT_TRUE(MayBeJournal(journal.substr(0, length)));
  }
  std::string flipped = journal;
  flipped[50] ^= 1;
  EXPECT_FALSE(DecodeJournal(flipped));
  EXPECT_FALSE(MayBeJournal("a user's notes"));
  EXPECT_FALSE(MayBeJournal("KVX"));
}

// The CRC that closes a journal is the standard CRC-32, so that a journal
// an older build left still reads: its check value, whole and in two steps.
TEST(Journal, ItsCrcIsTheStandardCrc32) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

}  // namespace
}  // namespace kavrin
