#pragma once
// The journal of a comment update: which archive, the bytes in front of the
// tail that the update leaves as they are, where the tail starts, the tail
// before and after. It is written and synced before the archive is
// touched, so a journal that does not check out (torn by a crash while it
// was written) means the archive was never changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrin {

struct TailChange {
  uint64_t device = 0;  // the archive file it belongs to
  uint64_t inode = 0;
  uint64_t kept_from = 0;  // the kept bytes run from here to offset
  uint32_t kept_crc = 0;   // their CRC-32: what binds the journal to this state
  uint64_t offset = 0;     // where the end record starts
  std::string old_tail;    // from offset to the old end of the file
  std::string new_tail;    // from offset to the new end of the file
};

// The journal's bytes: a signature, the fields, both tails and a CRC-32
// of all that comes before it.
std::string EncodeJournal(const TailChange& change);
// The change a journal holds; nullopt when it is torn or not a journal.
std::optional<TailChange> DecodeJournal(std::string_view bytes);
// The longest journal EncodeJournal can give, and the longest tail: an end
// record, its comment and whatever followed them within the reach of the
// end record's search.
size_t MaxJournalSize();
size_t MaxTailSize();
// Whether bytes can be the start of a journal of ours, whole or torn:
// empty, or opening with the signature (of this or an older layout).
bool MayBeJournal(std::string_view bytes);

// The CRC-32 of bytes, going on from crc (that of the bytes before them).
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

enum class Recovery {
  kForward,  // the new tail is whole in place: only the journal goes
  kBack,     // a torn tail: the old one is written back, the file cut to its old size
  kDiscard,  // the old tail untouched, or a later update's in place (made through
             // another of the archive's names): the journal goes, the archive stays
  kMisfit,   // the journal says what this archive cannot be: both stay as they are
};
// What a journal calls for, from the archive as it is: its size, the CRC-32
// of its bytes from kept_from to offset (nullopt when it is shorter), and its
// bytes from offset to its end. A comment update rewrites an end record and
// its comment, nothing else: both tails open with the same end record, the
// old one's comment within it (padding may follow), the new one's filling it
// to its end; the bytes in front of them stay. A torn tail holds, at each
// place, a byte of the old or the new tail (or a zero past the old end,
// which a host crash can leave). A later update leaves a whole end record of
// its own, which a journal must never undo.
Recovery DecideRecovery(const TailChange& change, uint64_t file_size,
                        std::optional<uint32_t> kept_crc, std::string_view tail);

}  // namespace kavrin
