#pragma once
// DOS text-line reading over a byte stream, shared by the host files and
// the fake: CR ends a line and a LF right after it is consumed, a lone LF
// stays in the line, NUL is dropped, Ctrl-Z ends the file.

#include <cstddef>
#include <functional>
#include <string>

#include "dos/text.h"

namespace kavrin {

class LineReader {
 public:
  // fill(buffer, size) returns the bytes it read into buffer, 0 at the end;
  // it throws DosError on a read error.
  using Fill = std::function<size_t(char*, size_t)>;
  explicit LineReader(Fill fill) : fill_(std::move(fill)) {}

  bool AtEnd();       // no byte left, or the next byte is Ctrl-Z
  Text ReadLine();    // 62 at the end; 5 for a line over the text limit
  void ReadLine(Text& line);  // the same into line, whose room is kept

 private:
  int Peek();  // next byte or -1
  void Advance() { ++pos_; }

  Fill fill_;
  // Grows while fills keep filling it: a small file takes one small read, a
  // long listing fewer reads than lines a hundred times over.
  std::string buffer_ = std::string(8192, '\0');
  size_t pos_ = 0;
  size_t size_ = 0;
  bool eof_ = false;
};

}  // namespace kavrin
