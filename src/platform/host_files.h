#pragma once
// Files over the DOS file system of this process.

#include <map>
#include <memory>

#include "platform/dos_fs.h"
#include "platform/files.h"

namespace kavrin {

class HostFiles : public Files {
 public:
  explicit HostFiles(const DosFileSystem& fs);
  ~HostFiles() override;
  int FreeFile() override;
  void Open(const Text& dos_path, OpenMode mode, int number) override;
  bool AtEnd(int number) override;
  Text ReadLine(int number) override;
  void Close(int number) override;
  void CloseAll() override;
  void Delete(const Text& dos_path) override;

 private:
  struct OpenFile;
  const DosFileSystem& fs_;
  std::map<int, std::unique_ptr<OpenFile>> open_;
};

}  // namespace kavrin
