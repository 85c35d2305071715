#pragma once
// FatVolume through GNU mtools: each operation is one mcopy, mdel, mren, mmd,
// mdir or mattrib run on IMAGE@@OFFSET. The commands run in a process
// group of their own, so that a Ctrl-C or a hang-up meant for us never
// stops one half way through its writes.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/fd.h"
#include "image/fat_volume.h"

namespace kavrin {

// "::/WINDOWS/WIN.COM" for "\WINDOWS\WIN.COM", and back. Pure.
std::string MtoolsPath(const std::string& dos_path);
std::string DosPathOf(const std::string& mtools_path);
// The paths of an mtools error text's 'File "::/X" not found' lines. Pure.
std::set<std::string> NotFound(const std::string& errors);
// The files of each folder of an mdir listing of folders, asked for in
// that order; missing lists those mdir did not find. Short names are in
// the first 12 columns of an entry, each folder under a "Directory for"
// heading (which shows the long name). Pure.
FolderFiles ParseMdirListing(const std::string& listing, const std::vector<std::string>& folders,
                             const std::set<std::string>& missing);

class MtoolsVolume : public FatVolume {
 public:
  // sync_fd: a descriptor of the image for Sync.
  MtoolsVolume(std::string image_path, uint64_t offset, int sync_fd);

  FolderFiles List(const std::vector<std::string>& folders) const override;
  std::set<std::string> CopyOut(const std::vector<std::string>& files,
                                const std::string& host_folder) const override;
  void CopyOutAs(const std::string& file, const std::string& host_path) const override;
  Attributes Look(const std::vector<std::string>& files) const override;
  Attributes CopyOutAndLook(const std::vector<std::string>& files, const std::string& host_folder,
                            const std::vector<std::string>& look) const override;
  std::string Read(const std::string& file) const override;
  void CopyIn(const std::vector<std::string>& host_files, const std::string& folder) override;
  void MakeFolder(const std::string& folder) override;
  void Remove(const std::vector<std::string>& files) override;
  void Move(const std::string& file, const std::string& target) override;
  void Sync() override;

 private:
  struct Outcome {
    int status;
    std::string out, err;
  };
  struct Running {
    pid_t pid;
    UniqueFd out, err;  // memory files for what it prints
  };
  // Starts an mtools program with -i IMAGE@@OFFSET and the arguments; waits
  // for it. Mtools: both.
  Running Start(const char* program, const std::vector<std::string>& args) const;
  Outcome Finish(Running& running) const;
  Outcome Mtools(const char* program, const std::vector<std::string>& args) const;
  static std::vector<std::string> CopyOutArguments(const std::vector<std::string>& files,
                                                   const std::string& host_folder);
  std::set<std::string> CopiedOut(const std::vector<std::string>& files, const Outcome& outcome) const;
  static std::vector<std::string> LookArguments(const std::vector<std::string>& files);
  Attributes Looked(const std::vector<std::string>& files, const Outcome& outcome) const;
  // The same; ImageError naming what and the path when it fails. Fail:
  // that for an outcome; what it printed when it did not fail.
  std::string MustRun(const char* program, const std::vector<std::string>& args,
                      const std::string& what, const std::string& path) const;
  std::string Fail(const char* program, Outcome outcome, const std::string& what,
                   const std::string& path) const;
  void WriteOutMeanwhile(const Running& running) const;

  const std::string& ProgramPath(const char* program) const;

  std::string image_;
  std::string drive_;  // IMAGE@@OFFSET
  int sync_fd_;
  mutable std::map<std::string, std::string> programs_;  // name -> path
};

}  // namespace kavrin
