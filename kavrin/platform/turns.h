#pragma once
// Runs that share a folder or a file take turns. A run holds its folders
// and files from Take to its end, however it ends: a killed run gives them
// up with its life.

#include <vector>

#include "dos/text.h"

namespace kavrin {

class Turns {
 public:
  virtual ~Turns() = default;
  // Waits until no other run holds any of the folders (DOS paths; "." is
  // the current directory; one folder named twice counts once, one that
  // does not exist is left out), then holds them all and removes from them
  // the temporary files that runs killed while replacing a file left
  // behind. Then it holds the files too (DOS paths; RLE.ZIP, which two
  // installations may share through a link), those that exist and this run
  // may write. 70 when the wait bound runs out; nothing is held then.
  virtual void Take(const std::vector<Text>& dos_folders, const std::vector<Text>& dos_files) = 0;
};

}  // namespace kavrin
