#pragma once
// The run's state: the step now running, the backup flag, the catalogue.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "dos/text.h"

namespace kavrin {

namespace step {
constexpr uint16_t kStart = 0;
constexpr uint16_t kTestLoader = 50;
constexpr uint16_t kTestLogoCode = 75;
constexpr uint16_t kTestBackup = 100;
constexpr uint16_t kTestWinCom = 125;
constexpr uint16_t kBackup = 150;
constexpr uint16_t kListArchive = 200;
constexpr uint16_t kOpenListing = 300;
constexpr uint16_t kInstall = 400;
constexpr uint16_t kSeparateRoutine = 16000;
}  // namespace step

// The most pictures a run takes from the listing.
constexpr int kCatalogueCapacity = 200;

struct CatalogueList {
  std::vector<Text> entries;  // entry k of the text is entries[k - 1]
  int count() const { return static_cast<int>(entries.size()); }
};

// What the listing shows of a catalogue entry's member: enough to know its
// bytes again in a file that stands under its name.
struct ListedMember {
  uint64_t size = 0;
  std::optional<uint32_t> crc;  // none when the line shows no CRC-32
};

struct RunState {
  uint16_t StepNumber = step::kStart;
  bool BackupExists = false;
  CatalogueList Catalogue;
  int CatalogueCapacity = 0;  // set to 200 before step 50
  Text RememberedLogo;
  // By catalogue entry without spaces; the first member line of a name.
  std::map<Text, ListedMember> Listed;
  int ListingChannel = 0;  // 0 while the listing is not open
};

// Holds step 16000 while a separate routine runs and gives the caller's step
// back when it returns. When it is left by a failure the step stays 16000,
// so that the trap reports the routine's number.
class SeparateRoutine {
 public:
  explicit SeparateRoutine(RunState& state)
      : state_(state), caller_(state.StepNumber), unwinding_(std::uncaught_exceptions()) {
    state_.StepNumber = step::kSeparateRoutine;
  }
  ~SeparateRoutine() {
    if (std::uncaught_exceptions() == unwinding_) state_.StepNumber = caller_;
  }
  SeparateRoutine(const SeparateRoutine&) = delete;
  SeparateRoutine& operator=(const SeparateRoutine&) = delete;

 private:
  RunState& state_;
  uint16_t caller_;
  int unwinding_;
};

}  // namespace kavrin
