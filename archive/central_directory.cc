#include "archive/central_directory.h"

#include <optional>
#include <string_view>

#include "archive/little_endian.h"

namespace kavrin {
namespace {

constexpr std::string_view kLocalSignature("PK\x03\x04", 4);
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kSeeZip64 = 0xFFFFFFFF;

constexpr uint32_t kCentralSignatureValue = 0x02014B50;  // "PK\1\2", little-endian

// Finds the ZIP64 block among the blocks of an extra field: false when a
// block before it, or it, runs past the field. found tells whether there is
// one; block is its data.
bool FindZip64Block(std::string_view extra, bool& found, std::string_view& block) {
  found = false;
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = Read16(extra, at);
    const uint16_t length = Read16(extra, at + 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == kZip64ExtraId) {
      found = true;
      block = extra.substr(at + 4, length);
      return true;
    }
    at += 4 + length;
  }
  return true;
}

// The ZIP64 extra field holds, in this order, those of size, compressed
// size and local offset that are kSeeZip64 in the fixed fields.
bool ApplyZip64Extra(std::string_view extra, CentralEntry& entry) {
  bool found = false;
  std::string_view field;
  if (!FindZip64Block(extra, found, field)) return false;
  if (!found) return true;
  for (uint64_t* value : {&entry.size, &entry.compressed_size, &entry.local_offset}) {
    if (*value != kSeeZip64) continue;
    if (field.size() < 8) return false;
    *value = Read64(field, 0);
    field.remove_prefix(8);
  }
  return true;
}

// The fixed part of an entry that starts bytes, and the whole entry's
// length, when both fit in bytes and the signature is there.
std::optional<size_t> FittingEntry(std::string_view bytes) {
  if (bytes.size() < kCentralHeaderSize || Read32(bytes, 0) != kCentralSignatureValue) {
    return std::nullopt;
  }
  const size_t whole = DeclaredCentralEntryLength(bytes);
  if (bytes.size() < whole) return std::nullopt;
  return whole;
}

}  // namespace

namespace {

// The entry at `at` but its name, and the length of its record; false when
// it does not fit, lacks its signature or has a damaged ZIP64 field.
bool ReadEntry(std::string_view directory, size_t at, CentralEntry& entry, size_t& whole) {
  if (at > directory.size()) return false;
  const std::string_view bytes = directory.substr(at);
  const std::optional<size_t> fits = FittingEntry(bytes);
  if (!fits) return false;
  whole = *fits;
  const size_t name_length = Read16(bytes, 28);
  const size_t extra_length = Read16(bytes, 30);
  entry.flags = Read16(bytes, 8);
  entry.method = Read16(bytes, 10);
  entry.dos_time = Read16(bytes, 12);
  entry.dos_date = Read16(bytes, 14);
  entry.crc = Read32(bytes, 16);
  entry.compressed_size = Read32(bytes, 20);
  entry.size = Read32(bytes, 24);
  entry.local_offset = Read32(bytes, 42);
  return ApplyZip64Extra(bytes.substr(kCentralHeaderSize + name_length, extra_length), entry);
}

}  // namespace

size_t DeclaredCentralEntryLength(std::string_view fixed) {
  return kCentralHeaderSize + Read16(fixed, 28) + Read16(fixed, 30) + Read16(fixed, 32);
}

// As ReadEntry checks an entry, without reading its fields: how many
// values the ZIP64 block must hold is all that matters of them.
std::optional<size_t> CentralEntryLength(std::string_view bytes) {
  const std::optional<size_t> whole = FittingEntry(bytes);
  if (!whole) return std::nullopt;
  bool found = false;
  std::string_view block;
  const size_t extra_at = kCentralHeaderSize + Read16(bytes, 28);
  if (!FindZip64Block(bytes.substr(extra_at, Read16(bytes, 30)), found, block)) return std::nullopt;
  if (found) {
    size_t needed = 0;
    for (const size_t field : {24, 20, 42}) {
      if (Read32(bytes, field) == kSeeZip64) needed += 8;
    }
    if (block.size() < needed) return std::nullopt;
  }
  return whole;
}

std::optional<std::vector<size_t>> IndexCentralDirectory(std::string_view directory,
                                                         uint64_t count) {
  // Each entry takes at least its fixed part, so a count that cannot fit
  // is refused before anything is reserved for it.
  if (count > directory.size() / kCentralHeaderSize) return std::nullopt;
  std::vector<size_t> offsets;
  offsets.reserve(count);
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const std::optional<size_t> whole = CentralEntryLength(directory.substr(at));
    if (!whole) return std::nullopt;
    offsets.push_back(at);
    at += *whole;
  }
  return offsets;
}

CentralEntry CentralFieldsAt(std::string_view directory, size_t at) {
  CentralEntry entry;
  size_t whole = 0;
  ReadEntry(directory, at, entry, whole);
  return entry;
}

CentralEntry CentralEntryAt(std::string_view directory, size_t at) {
  CentralEntry entry = CentralFieldsAt(directory, at);
  entry.name = CentralNameAt(directory, at);
  const size_t name_length = Read16(directory, at + 28);
  const size_t extra_length = Read16(directory, at + 30);
  entry.comment = directory.substr(at + kCentralHeaderSize + name_length + extra_length,
                                   Read16(directory, at + 32));
  return entry;
}

std::string_view CentralNameAt(std::string_view directory, size_t at) {
  return directory.substr(at + kCentralHeaderSize, Read16(directory, at + 28));
}

uint16_t CentralFlagsAt(std::string_view directory, size_t at) { return Read16(directory, at + 8); }

std::optional<std::vector<CentralEntry>> ParseCentralDirectory(std::string_view directory,
                                                               uint64_t count) {
  const std::optional<std::vector<size_t>> offsets = IndexCentralDirectory(directory, count);
  if (!offsets) return std::nullopt;
  std::vector<CentralEntry> entries;
  entries.reserve(offsets->size());
  for (const size_t at : *offsets) entries.push_back(CentralEntryAt(directory, at));
  return entries;
}

std::optional<LocalHeader> ParseLocalHeader(std::string_view bytes) {
  if (bytes.size() < kLocalHeaderSize || bytes.substr(0, 4) != kLocalSignature) {
    return std::nullopt;
  }
  LocalHeader header;
  header.flags = Read16(bytes, 6);
  header.method = Read16(bytes, 8);
  header.crc = Read32(bytes, 14);
  header.compressed_size = Read32(bytes, 18);
  header.size = Read32(bytes, 22);
  header.name_length = Read16(bytes, 26);
  header.extra_length = Read16(bytes, 28);
  return header;
}

std::string LocalHeaderMismatch(const LocalHeader& local, std::string_view local_name,
                                const CentralEntry& entry) {
  if (local.method != entry.method) return "local header names another method";
  if ((local.flags & kFlagEncrypted) != (entry.flags & kFlagEncrypted)) {
    return "local header disagrees on encryption";
  }
  if (local_name != entry.name) return "local header names another member";
  if (local.flags & kFlagDataDescriptor) return "";
  // A ZIP64 member keeps its sizes in the local extra field; the marker
  // value stands for them.
  const auto agrees = [](uint64_t local_value, uint64_t central) {
    return local_value == central || local_value == kSeeZip64;
  };
  if (local.crc != entry.crc || !agrees(local.size, entry.size) ||
      !agrees(local.compressed_size, entry.compressed_size)) {
    return "local header disagrees on size or CRC";
  }
  return "";
}

}  // namespace kavrin
