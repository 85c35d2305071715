#include "archive/tail_journal.h"

#include <zlib.h>

#include <algorithm>

#include "archive/end_record.h"
#include "archive/little_endian.h"

namespace kavrin {
namespace {

// The family's first six bytes, then the layout's number.
constexpr std::string_view kSignature = "KVTAIL02";
constexpr size_t kFamilyLength = 6;
// signature, device, inode, kept_from, kept_crc, offset, tail lengths
constexpr size_t kFixedSize = 8 + 8 + 8 + 8 + 4 + 8 + 4 + 4;
constexpr size_t kCrcSize = 4;
constexpr size_t kMaxTail = kEndSearchLength;
// The end record up to its comment length.
constexpr size_t kRecordBody = kEndRecordSize - 2;

void PutLittle(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// Each byte of the tail as a cut-short update can leave it.
bool TornFrom(const TailChange& change, std::string_view tail) {
  const std::string_view old_tail = change.old_tail, new_tail = change.new_tail;
  for (size_t i = 0; i < tail.size(); ++i) {
    const bool old_byte = i < old_tail.size() && tail[i] == old_tail[i];
    const bool new_byte = i < new_tail.size() && tail[i] == new_tail[i];
    const bool hole = i >= old_tail.size() && tail[i] == '\0';
    if (!old_byte && !new_byte && !hole) return false;
  }
  return true;
}

}  // namespace

// zlib's: libdeflate's, which the extraction uses, asks the processor what
// it has at its first call (three cpuid, each a trip to the hypervisor in a
// virtual machine), which costs more than it saves on a directory's bytes.
uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string EncodeJournal(const TailChange& change) {
  std::string out(kSignature);
  PutLittle(out, change.device, 8);
  PutLittle(out, change.inode, 8);
  PutLittle(out, change.kept_from, 8);
  PutLittle(out, change.kept_crc, 4);
  PutLittle(out, change.offset, 8);
  PutLittle(out, change.old_tail.size(), 4);
  PutLittle(out, change.new_tail.size(), 4);
  out += change.old_tail;
  out += change.new_tail;
  PutLittle(out, Crc32(out), 4);
  return out;
}

std::optional<TailChange> DecodeJournal(std::string_view bytes) {
  if (bytes.size() < kFixedSize + kCrcSize || bytes.substr(0, kSignature.size()) != kSignature) {
    return std::nullopt;
  }
  const uint64_t old_length = Read32(bytes, kFixedSize - 8);
  const uint64_t new_length = Read32(bytes, kFixedSize - 4);
  if (old_length > kMaxTail || new_length > kMaxTail ||
      bytes.size() != kFixedSize + old_length + new_length + kCrcSize) {
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - kCrcSize);
  if (Crc32(body) != Read32(bytes, body.size())) return std::nullopt;
  TailChange change;
  change.device = Read64(bytes, 8);
  change.inode = Read64(bytes, 16);
  change.kept_from = Read64(bytes, 24);
  change.kept_crc = Read32(bytes, 32);
  change.offset = Read64(bytes, 36);
  change.old_tail = bytes.substr(kFixedSize, old_length);
  change.new_tail = bytes.substr(kFixedSize + old_length, new_length);
  return change;
}

size_t MaxJournalSize() { return kFixedSize + 2 * kMaxTail + kCrcSize; }

size_t MaxTailSize() { return kMaxTail; }

bool MayBeJournal(std::string_view bytes) {
  const size_t shared = std::min(bytes.size(), kFamilyLength);
  return bytes.substr(0, shared) == kSignature.substr(0, shared);
}

namespace {

// The two tails as a comment update of ours writes them.
bool TailsFit(const TailChange& change) {
  const std::string_view old_tail = change.old_tail, new_tail = change.new_tail;
  if (change.kept_from > change.offset) return false;
  const std::optional<EndRecord> old_record = ParseEndRecord(old_tail);
  const std::optional<EndRecord> new_record = ParseEndRecord(new_tail);
  return old_record && new_record &&
         kEndRecordSize + old_record->comment_length <= old_tail.size() &&
         kEndRecordSize + new_record->comment_length == new_tail.size() &&
         old_tail.substr(0, kRecordBody) == new_tail.substr(0, kRecordBody);
}

// The end record of the old tail with a comment of its own, and nothing after.
bool LaterUpdate(const TailChange& change, std::string_view tail) {
  const std::optional<EndRecord> record = ParseEndRecord(tail);
  return record && kEndRecordSize + record->comment_length == tail.size() &&
         tail.substr(0, kRecordBody) == std::string_view(change.old_tail).substr(0, kRecordBody);
}

}  // namespace

Recovery DecideRecovery(const TailChange& change, uint64_t file_size,
                        std::optional<uint32_t> kept_crc, std::string_view tail) {
  if (!TailsFit(change) || kept_crc != change.kept_crc) return Recovery::kMisfit;
  const uint64_t old_size = change.offset + change.old_tail.size();
  const uint64_t new_size = change.offset + change.new_tail.size();
  if (file_size == new_size && tail == change.new_tail) return Recovery::kForward;
  if (file_size == old_size && tail == change.old_tail) return Recovery::kDiscard;
  const bool in_reach = file_size >= std::min(old_size, new_size) &&
                        file_size <= std::max(old_size, new_size);
  if (in_reach && TornFrom(change, tail)) return Recovery::kBack;
  return LaterUpdate(change, tail) ? Recovery::kDiscard : Recovery::kMisfit;
}

}  // namespace kavrin
