#pragma once
// An archive being changed through libzip: members added from files or
// from bytes (deflated, under their DOS names; a member of the same DOS
// name is replaced and keeps its stored name), members deleted, the
// comment set. libzip builds the new archive in memory; Commit replaces
// the file through AtomicFile (whole or not at all, owner, group and mode
// kept); without Commit nothing changes.

#include <zip.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "dos/file_error.h"
#include "dos/text.h"

namespace kavrin {

struct LibZip;

class ZipWriter {
 public:
  // The archive at host_path, created when missing (a symlink's target is
  // changed, never the link); a read-only one is refused with FileError.
  // message_name names it in messages.
  ZipWriter(const std::string& host_path, const Text& message_name);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Index of the first member whose DOS name is dos_name, -1 when none.
  zip_int64_t Find(const Text& dos_name) const;
  // Each throws FileError naming the member.
  void PutFile(const std::string& host_file, const Text& dos_name);
  void PutBytes(std::string bytes, const Text& dos_name);  // the writer keeps the bytes
  // A new member of that stored name, whatever the others are called; its
  // index.
  uint64_t AddBytes(std::string bytes, const Text& name);
  // Member index's data replaced; its stored name stays.
  void ReplaceBytes(uint64_t index, std::string bytes, const Text& name);
  void Delete(uint64_t index, const Text& name);
  // Member index's file comment (UTF-8 is marked as such); name names it.
  void SetMemberComment(uint64_t index, std::string_view comment, const Text& name);
  void SetComment(std::string_view comment);
  // Builds the new archive and replaces the file with it. An archive left
  // without members is refused (FileError), not written.
  void Commit();

 private:
  void Put(zip_source_t* source, const Text& dos_name);
  // Adds source as dos_name when index is -1, else replaces member index;
  // the member's index.
  zip_int64_t PutAt(zip_int64_t index, zip_source_t* source, const Text& dos_name);
  FileError Failure(std::string_view operation, std::string_view file) const;

  const LibZip& zip_;  // libzip's functions, opened at the first writer
  std::string target_;
  Text message_name_;
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::deque<std::string> kept_;  // the bytes PutBytes gave libzip, alive until Commit
};

}  // namespace kavrin
