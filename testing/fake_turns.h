#pragma once
// Turns for tests: records the folders and files each Take names and can
// be made to fail, as when the wait for another run runs out.

#include <cstdint>
#include <optional>
#include <vector>

#include "kavrin/platform/turns.h"

namespace kavrin {

class FakeTurns : public Turns {
 public:
  void Take(const std::vector<Text>& dos_folders, const std::vector<Text>& dos_files) override;

  // Every later Take throws DosError(code) after it is recorded.
  void FailWith(uint16_t code) { failure_ = code; }
  // The folders, then the files, of each Take.
  const std::vector<std::vector<Text>>& taken() const { return taken_; }

 private:
  std::optional<uint16_t> failure_;
  std::vector<std::vector<Text>> taken_;
};

}  // namespace kavrin
