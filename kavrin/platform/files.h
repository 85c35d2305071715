#pragma once
// BASIC-style numbered files over DOS paths. Every failure throws DosError.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/text.h"
#include "kavrin/platform/file_facts.h"

namespace kavrin {

enum class OpenMode { kInput, kOutput, kAppend };

class Files {
 public:
  virtual ~Files() = default;
  // Lowest file number not in use (from 1); 67 when none is left.
  virtual int FreeFile() = 0;
  // 55 when the number is in use or the file is already open; opening for
  // input a missing file is 53, a missing folder 76.
  virtual void Open(const Text& dos_path, OpenMode mode, int number) = 0;
  // Open for input of the run's own scratch file, with ScratchRefusal's 75
  // first where it refuses what stands there.
  virtual void OpenScratch(const Text& dos_path, int number);
  // True when no byte is left or the next byte is Ctrl-Z.
  virtual bool AtEnd(int number) = 0;
  // One line: CR ends it (a LF right after is consumed), a lone LF stays,
  // NUL is dropped, Ctrl-Z ends the file. 62 when nothing is left.
  virtual Text ReadLine(int number) = 0;
  // The same into line, for a reader of many lines that keeps its room.
  virtual void ReadLine(int number, Text& line) { line = ReadLine(number); }
  virtual void Close(int number) = 0;
  virtual void CloseAll() = 0;
  // 53 when no file matches, 55 when it is open.
  virtual void Delete(const Text& dos_path) = 0;

  // What stands under the name (a link is told as such, with what it
  // points at); exists is false when nothing does. The checks that come
  // before a command writes there.
  virtual FileFacts Examine(const Text& dos_path) = 0;
  // The CRC-32 of a plain file's bytes, read without following a link (75).
  virtual uint32_t Crc32(const Text& dos_path) = 0;
  // The first count bytes of a file (all of it when shorter), read under no
  // file number; it fails as opening it for input would.
  virtual std::string ReadStart(const Text& dos_path, size_t count) = 0;
  // The last count bytes of a file (all of it when shorter), read as
  // ReadStart reads.
  virtual std::string ReadEnd(const Text& dos_path, size_t count) = 0;
};

}  // namespace kavrin
