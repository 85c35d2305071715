#include "testing/fake_turns.h"

#include "dos/dos_error.h"

namespace kavrin {

void FakeTurns::Take(const std::vector<Text>& dos_folders, const std::vector<Text>& dos_files) {
  taken_.push_back(dos_folders);
  taken_.back().insert(taken_.back().end(), dos_files.begin(), dos_files.end());
  if (failure_) ThrowDos(*failure_);
}

}  // namespace kavrin
