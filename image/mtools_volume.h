#pragma once
// FatVolume through GNU mtools: each operation is one mcopy, mdel, mren,
// mdir or mattrib run on IMAGE@@OFFSET. The commands run in a process
// group of their own, so that a Ctrl-C or a hang-up meant for us never
// stops one half way through its writes.

#include <cstdint>
#include <string>
#include <vector>

#include "image/fat_volume.h"

namespace kavrin {

// "::/WINDOWS/WIN.COM" for "\WINDOWS\WIN.COM". Pure.
std::string MtoolsPath(const std::string& dos_path);
// The entries of an mdir listing (short names in the first 12 columns).
// Pure.
std::vector<FatEntry> ParseMdirListing(const std::string& listing);

class MtoolsVolume : public FatVolume {
 public:
  // sync_fd: a descriptor of the image for Sync.
  MtoolsVolume(std::string image_path, uint64_t offset, int sync_fd);

  std::optional<std::vector<FatEntry>> List(const std::string& folder) const override;
  std::vector<std::string> ReadOnly(const std::vector<std::string>& files) const override;
  void CopyOut(const std::vector<std::string>& files, const std::string& host_folder) const override;
  std::string Read(const std::string& file) const override;
  void CopyIn(const std::string& host_file, const std::string& file) override;
  void Remove(const std::string& file) override;
  void Rename(const std::string& file, const std::string& new_name) override;
  void Sync() override;

 private:
  struct Outcome {
    int status;
    std::string out, err;
  };
  // Runs an mtools program with -i IMAGE@@OFFSET and the arguments.
  Outcome Mtools(const char* program, const std::vector<std::string>& args) const;
  // The same; ImageError naming what and the path when it fails.
  std::string MustRun(const char* program, const std::vector<std::string>& args,
                      const std::string& what, const std::string& path) const;

  std::string image_;
  std::string drive_;  // IMAGE@@OFFSET
  int sync_fd_;
};

}  // namespace kavrin
