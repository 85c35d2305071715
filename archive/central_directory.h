#pragma once
// The central directory's entries and the local headers in front of each
// member's data, parsed from bytes already read. A field that does not fit
// its record, or a record without its signature, is damage: nullopt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrin {

constexpr uint16_t kFlagEncrypted = 1 << 0;
constexpr uint16_t kFlagDataDescriptor = 1 << 3;  // sizes and CRC follow the data
constexpr uint16_t kFlagUtf8 = 1 << 11;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;

struct CentralEntry {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;
  uint64_t local_offset = 0;  // as declared; a stub in front shifts it
  std::string name;           // the stored bytes
  std::string comment;        // the member's file comment, as stored
};

// count entries from the start of directory; nullopt when they do not fit
// or one lacks its signature. ZIP64 extra fields replace the fields that
// point to them.
std::optional<std::vector<CentralEntry>> ParseCentralDirectory(std::string_view directory,
                                                               uint64_t count);
// Where each of count entries starts in directory, every entry checked as
// ParseCentralDirectory checks it, but none kept: a reader that needs few
// entries parses only those (CentralEntryAt).
std::optional<std::vector<size_t>> IndexCentralDirectory(std::string_view directory,
                                                         uint64_t count);
// The length of the entry that bytes start with, checked as
// IndexCentralDirectory checks each; nullopt when it is damaged or does not
// fit in bytes.
std::optional<size_t> CentralEntryLength(std::string_view bytes);
// The length the fixed part of an entry (its first kCentralHeaderSize
// bytes) declares for the whole entry.
size_t DeclaredCentralEntryLength(std::string_view fixed);
// The entry at an offset that IndexCentralDirectory gave for directory.
CentralEntry CentralEntryAt(std::string_view directory, size_t at);
// The same without its name and comment.
CentralEntry CentralFieldsAt(std::string_view directory, size_t at);
// Its stored name and its flags alone.
std::string_view CentralNameAt(std::string_view directory, size_t at);
uint16_t CentralFlagsAt(std::string_view directory, size_t at);

struct LocalHeader {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
};
// The fixed kLocalHeaderSize bytes of a local header, or nullopt.
std::optional<LocalHeader> ParseLocalHeader(std::string_view bytes);
// Why the local header and its name disagree with the directory entry, or
// "" when they agree: method, encryption, name, and the sizes and CRC
// unless they follow the data.
std::string LocalHeaderMismatch(const LocalHeader& local, std::string_view local_name,
                                const CentralEntry& entry);

}  // namespace kavrin
