#pragma once
// An in-memory Files for tests. Paths are compared after upper-casing and
// nothing else: no drive or folder resolution, so a test names a file the
// way the code under test does ("temp.$$$" and "TEMP.$$$" are one file).
// Every operation is logged, and any of them can be made to fail.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kavrin/platform/files.h"
#include "kavrin/platform/line_reader.h"

namespace kavrin {

enum class FileOp {
  kFreeFile, kOpenInput, kOpenOutput, kOpenAppend, kAtEnd, kReadLine, kClose, kDelete, kReadStart,
  kReadEnd
};

class FakeFiles : public Files {
 public:
  static constexpr int kAlways = -1;
  static constexpr int kMaxNumber = 255;

  FakeFiles();
  ~FakeFiles() override;

  void AddFile(const Text& dos_path, const std::string& contents = "");
  bool Exists(const Text& dos_path) const;
  std::string Contents(const Text& dos_path) const;  // "" when missing
  bool IsOpen(const Text& dos_path) const;
  int OpenCount() const { return static_cast<int>(open_.size()); }

  // Makes op throw DosError(code) before it takes effect, for the next
  // `times` calls on dos_path ("" for any path; for operations on a file
  // number, the path that number has open; ignored for kFreeFile).
  void FailOn(FileOp op, const Text& dos_path, uint16_t code, int times = kAlways);

  // What Examine tells of the file from now on, instead of a plain file of
  // its contents' size modified at time 0; cleared when it is deleted.
  // Delete refuses (75) a file whose facts say link or read-only.
  void SetFacts(const Text& dos_path, const FileFacts& facts);

  // One line per call, e.g. "OPEN INPUT 1 \WINDOWS\WIN.COM", "CLOSE 1",
  // "DELETE TEMP.$$$"; a failed call ends in " -> 53".
  const std::vector<std::string>& log() const { return log_; }

  int FreeFile() override;
  void Open(const Text& dos_path, OpenMode mode, int number) override;
  bool AtEnd(int number) override;
  Text ReadLine(int number) override;
  void Close(int number) override;
  void CloseAll() override;
  void Delete(const Text& dos_path) override;
  // Neither is logged: they look and change nothing.
  FileFacts Examine(const Text& dos_path) override;
  uint32_t Crc32(const Text& dos_path) override;  // 53 when missing
  // Logged as "READSTART B.RLE 118"; 53 for a missing file, 55 for one open
  // for output.
  std::string ReadStart(const Text& dos_path, size_t count) override;
  // The same, logged as "READEND RLE.ZIP 27".
  std::string ReadEnd(const Text& dos_path, size_t count) override;

 private:
  struct OpenFile;
  struct Failure {
    FileOp op;
    Text path;
    uint16_t code;
    int times;
  };

  static Text Key(const Text& dos_path);
  OpenFile& Channel(int number, FileOp op, const std::string& what);
  void MaybeFail(FileOp op, const Text& key, const std::string& what);
  [[noreturn]] void Fail(const std::string& what, uint16_t code);
  const std::string& ReadWhole(const char* verb, FileOp op, const Text& dos_path, size_t count);

  std::map<Text, std::string> files_;  // upper-cased path -> bytes
  std::map<Text, FileFacts> facts_;    // set by SetFacts
  std::map<int, std::unique_ptr<OpenFile>> open_;
  std::vector<Failure> failures_;
  std::vector<std::string> log_;
};

}  // namespace kavrin
