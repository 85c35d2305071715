#pragma once
// Test support: a FAT volume in memory, for the journal's and the shadow's
// decisions. Files are DOS paths to bytes; folders exist when named in
// folders or holding a file. Every call that changes the volume is
// recorded; a write can be made to fail as on a full volume.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/fat_volume.h"

namespace kavrin::testing {

class FakeFatVolume : public FatVolume {
 public:
  std::map<std::string, std::string> files;  // "\WINDOWS\WIN.COM" -> bytes
  std::set<std::string> folders = {"\\"};
  std::set<std::string> read_only;
  std::vector<std::string> calls;  // "copy in \~KV00001.TMP", "move \A \B", "remove \A \B", "sync"
  bool full = false;               // CopyIn fails, writing nothing
  // When set: the calls after that many (of those recorded) throw Killed
  // and do nothing, as when the run is killed between two commands.
  std::optional<size_t> killed_after;
  struct Killed {};

  FolderFiles List(const std::vector<std::string>& asked) const override;
  std::set<std::string> CopyOut(const std::vector<std::string>& asked,
                                const std::string& host_folder) const override;
  void CopyOutAs(const std::string& file, const std::string& host_path) const override;
  Attributes Look(const std::vector<std::string>& asked) const override;
  std::string Read(const std::string& file) const override;
  void CopyIn(const std::vector<std::string>& host_files, const std::string& folder) override;
  void MakeFolder(const std::string& folder) override;
  void Remove(const std::vector<std::string>& files) override;
  void Move(const std::string& file, const std::string& target) override;
  void Sync() override { Record("sync"); }

 private:
  void Record(const std::string& call);
};

}  // namespace kavrin::testing
