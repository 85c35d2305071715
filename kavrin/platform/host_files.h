#pragma once
// Files over the DOS file system of this process. File numbers run from 1
// to 255 (5 outside). A file is "already open" when the same host file is
// open under another number, whatever name reached it; the null device may
// be open many times. Reading a number not open for input is 5.

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dos/dos_fs.h"
#include "kavrin/platform/files.h"

namespace kavrin {

class LineReader;

class HostFiles : public Files {
 public:
  explicit HostFiles(const DosFileSystem& fs);
  ~HostFiles() override;
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  int FreeFile() override;
  // 75 for a folder, a pipe, a socket or a device other than NUL. Output
  // empties the file; append keeps it. The utility writes only its own
  // scratch files, so output and append never go through a link (75) and
  // refuse a read-only file, root or not.
  void Open(const Text& dos_path, OpenMode mode, int number) override;
  // One lookup for the check and the open.
  void OpenScratch(const Text& dos_path, int number) override;
  bool AtEnd(int number) override;
  Text ReadLine(int number) override;
  void ReadLine(int number, Text& line) override;
  void Close(int number) override;  // a number not open: nothing happens
  void CloseAll() override;
  // As KILL: the name may hold wildcards; every matching file is deleted,
  // folders are not. 55 when one is open, 75 when one is read-only or a
  // link (a link is never deleted, nor what it points at); then nothing is
  // deleted.
  void Delete(const Text& dos_path) override;
  FileFacts Examine(const Text& dos_path) override;
  uint32_t Crc32(const Text& dos_path) override;
  std::string ReadStart(const Text& dos_path, size_t count) override;
  std::string ReadEnd(const Text& dos_path, size_t count) override;

 private:
  struct OpenFile;
  bool IsOpen(const std::string& host_path) const;
  void CheckNumber(int number) const;
  void OpenFound(const std::string& host, bool null_device, OpenMode mode, int number);
  // The entry under a name that is not the null device, with what lstat
  // says of it; nullopt when nothing stands there.
  std::optional<std::string> EntryAt(const Text& dos_path, struct stat& st) const;
  FileFacts FactsOf(const std::string& host, struct stat st, bool with_owner) const;
  LineReader& ReaderOf(int number);

  const DosFileSystem& fs_;
  mutable std::optional<uid_t> euid_;  // asked the first time it is needed
  std::map<int, std::unique_ptr<OpenFile>> open_;
};

}  // namespace kavrin
