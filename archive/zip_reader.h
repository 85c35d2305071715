#pragma once
// An archive's end record and central directory, read from a descriptor as
// Info-ZIP reads them: bytes after the end record are passed over, and a
// stub in front of the first member (as self-extracting archives have)
// shifts every offset the directory declares. Nothing but the tail and the
// directory is read, so opening costs the same for any size of member.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/central_directory.h"
#include "archive/listing.h"
#include "archive/member_names.h"
#include "dos/text.h"

namespace kavrin {

class ZipReader {
 public:
  // How the directory is read. Held: whole, once, into memory, so that any
  // member's entry is at hand (the logo tool goes back and forth among
  // them). Walked: a piece at a time through one small buffer, checked
  // whole once at opening and read again for each pass over it, so that
  // nothing held grows with the members (a listing, the lookup of a name,
  // a comment update); a pass may start from every kStride-th entry.
  enum class Directory { kHeld, kWalked };
  static constexpr uint64_t kStride = 256;

  // The archive open on fd, which stays the caller's; message_name names it
  // in messages. Throws FileError when the end record or the directory is
  // missing or damaged, DosError when the file cannot be read.
  ZipReader(int fd, const Text& message_name, Directory directory = Directory::kHeld);
  // The archive at host_path, opened for reading (ArchiveFile: an update
  // cut short is finished first) and held open; it is locked while the
  // directory is read: a held one at opening, a walked one for as long as
  // the reader lives.
  ZipReader(const std::string& host_path, const Text& message_name,
            Directory directory = Directory::kHeld);

  const Text& message_name() const { return message_name_; }
  // What opening by path found in the way and left there (ArchiveFile).
  std::string notice() const { return file_ ? file_->notice() : std::string(); }
  int fd() const { return fd_; }
  uint64_t size() const { return count_; }
  // The members in archive order, names as ShownName gives them.
  std::vector<MemberEntry> Members() const;
  MemberEntry Member(uint64_t index) const;
  // The same with the name as stored; it stays valid until the next call.
  StoredMember Stored(uint64_t index) const;
  // Each member's stored, shown and DOS name (UniqueDosNames), in archive
  // order: the names a request is matched against.
  std::vector<MemberName> MemberNames() const;
  // The members a requested name fits, as MembersNamed finds them over
  // MemberNames, without working out every member's DOS name.
  std::vector<FoundMember> FindMembers(const Text& request) const;
  // Hands a member's data to sink piece by piece. Only this member is
  // read: its local header against its directory entry, its data stopped
  // the moment it passes the recorded size, its CRC at the end. FileError
  // naming name when any of that fails.
  void ReadMember(uint64_t index, const Text& name,
                  const std::function<void(const char* data, size_t size)>& sink) const;
  // A member's whole data, checked as ReadMember checks it.
  std::string MemberBytes(uint64_t index, const Text& name) const;
  // The first count bytes of a member's data (all of it when shorter),
  // checked as far as they go: the rest is not read, so neither is its CRC.
  std::string MemberStart(uint64_t index, const Text& name, size_t count) const;
  // A member's directory entry, parsed when asked for: a lookup among many
  // members parses only the one it finds.
  CentralEntry entry(uint64_t index) const { return CentralEntryAt(EntryBytes(index), 0); }
  // Where a member's local header lies in the file.
  uint64_t LocalHeaderAt(uint64_t index) const;
  // Where the central directory starts: no member's data reaches past it.
  uint64_t directory_start() const { return directory_start_; }
  // The end record's place and its kEndRecordSize bytes.
  uint64_t end_record_at() const { return end_record_at_; }
  const std::string& end_record() const { return end_record_; }
  // The raw comment bytes; has_comment() is false when there is none.
  const Text& Comment() const { return comment_; }
  bool has_comment() const { return !comment_.empty(); }

 private:
  void ReadDirectory();
  // False when the record at `at` in the file leads to no directory.
  bool ReadFrom(uint64_t at, std::string_view record, uint64_t file_size, std::string_view tail,
                uint64_t tail_at);
  // A walked directory of count entries: false when one is damaged.
  bool CheckWalked(uint64_t count);
  // The bytes of a member's entry (held: and what follows it); a walked
  // one's stay valid until the next call.
  std::string_view EntryBytes(uint64_t index) const;
  // The bytes of a walked directory from its offset at to the end of the
  // piece read: at least length of them unless the directory ends first.
  std::string_view Window(uint64_t at, size_t length) const;
  // The bytes of the walked entry at offset at as long as it declares, or
  // nullopt when the directory ends first.
  std::optional<std::string_view> WalkedEntry(uint64_t at) const;
  uint64_t DataStart(const CentralEntry& entry, const Text& name) const;

  Text message_name_;
  std::unique_ptr<ArchiveFile> file_;  // when opened by path
  int fd_;
  Directory mode_;
  uint64_t count_ = 0;
  std::string directory_;        // held: the central directory's bytes
  std::vector<size_t> offsets_;  // held: where each member's entry starts in it
  uint64_t directory_size_ = 0;
  std::vector<uint64_t> strides_;  // walked: where entry k * kStride starts
  mutable std::string window_;     // walked: the piece last read
  mutable uint64_t window_at_ = 0;
  mutable uint64_t cursor_index_ = 0;  // walked: the entry last found and its place
  mutable uint64_t cursor_at_ = 0;
  uint64_t front_bytes_ = 0;  // before the first member, not counted in its offsets
  uint64_t directory_start_ = 0;
  uint64_t end_record_at_ = 0;
  std::string end_record_;
  Text comment_;
};

}  // namespace kavrin
