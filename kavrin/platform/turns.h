#pragma once
// Runs that share a folder take turns. A run holds its folders from Take
// to its end, however it ends: a killed run gives them up with its life.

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
  // behind. 70 when the wait bound runs out; nothing is held then.
  virtual void Take(const std::vector<Text>& dos_folders) = 0;
};

}  // namespace kavrin
