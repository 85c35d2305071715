#include "image/shadow_drive.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "image/image_error.h"
#include "image/journal.h"

namespace kavrin {
namespace {

constexpr char kPrefix[] = "kavrin-image-";

std::string HostOf(const std::string& root, const std::string& dos_path) {
  std::string host = root + dos_path;
  for (size_t i = root.size(); i < host.size(); ++i)
    if (host[i] == '\\') host[i] = '/';
  return host;
}

// Folders of killed runs: their process is gone ("kavrin-image-<pid>-...").
void RemoveAbandoned(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> abandoned;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + sizeof kPrefix - 1);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      abandoned.push_back(parent + "/" + name);
  }
  closedir(dir);
  std::error_code ignored;
  for (const std::string& path : abandoned) std::filesystem::remove_all(path, ignored);
}

std::string MakeRoot() {
  const std::string parent = ShadowParent();
  RemoveAbandoned(parent);
  std::string pattern = parent + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw ImageError("cannot make a folder in " + parent + ": " + std::strerror(errno));
  return pattern;
}

}  // namespace

std::string ShadowParent() {
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

ShadowDrive::ShadowDrive(FatVolume& volume, const std::vector<std::string>& files, bool writable,
                         const std::string& image_name)
    : volume_(volume), writable_(writable), image_name_(image_name), root_(MakeRoot()) {
  try {
    CopyOut(files);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    throw;
  }
}

ShadowDrive::~ShadowDrive() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// The root (for the journal) and the files' folders in one listing; the
// files in one copy when no two share a name.
void ShadowDrive::CopyOut(const std::vector<std::string>& files) {
  std::vector<std::string> folders = {"\\"};
  for (const std::string& f : files)
    if (std::find(folders.begin(), folders.end(), FolderOf(f)) == folders.end())
      folders.push_back(FolderOf(f));
  listing_ = volume_.List(folders);
  if (writable_ && FinishOrUndo(volume_, listing_["\\"])) listing_ = volume_.List(folders);
  std::vector<std::vector<std::string>> batches;  // no two files of one name in a batch
  std::vector<std::set<std::string>> batch_names;
  for (const std::string& f : files) {
    if (!Holds(listing_, f)) continue;  // the run finds it missing, as on a folder
    size_t b = 0;
    while (b < batches.size() && batch_names[b].count(NameOf(f))) ++b;
    if (b == batches.size()) batches.emplace_back(), batch_names.emplace_back();
    batches[b].push_back(f);
    batch_names[b].insert(NameOf(f));
  }
  for (const std::string& folder : folders)
    if (folder != "\\" && listing_.count(folder))
      std::filesystem::create_directories(HostOf(root_, folder));
  std::vector<std::string> present;
  for (size_t b = 0; b < batches.size(); ++b) {
    const std::string staging = root_ + "/.out" + std::to_string(b);
    std::filesystem::create_directory(staging);
    volume_.CopyOut(batches[b], staging);
    // A file with a long name comes out under it: such a one again alone.
    for (const std::string& f : batches[b]) {
      std::error_code missing;
      std::filesystem::rename(staging + "/" + NameOf(f), HostOf(root_, f), missing);
      if (missing) volume_.CopyOutAs(f, HostOf(root_, f));
    }
    std::filesystem::remove_all(staging);
    present.insert(present.end(), batches[b].begin(), batches[b].end());
  }
  const std::vector<std::string> read_only = volume_.ReadOnly(present);
  const std::set<std::string> locked(read_only.begin(), read_only.end());
  for (const std::string& f : files) {
    Shadowed s{f, HostOf(root_, f)};
    struct stat st {};
    s.existed = stat(s.host_path.c_str(), &st) == 0;
    if (s.existed) {
      if (!writable_ || locked.count(f)) chmod(s.host_path.c_str(), st.st_mode & ~0222);
      stat(s.host_path.c_str(), &st);
      s.device = st.st_dev;
      s.inode = st.st_ino;
      s.size = st.st_size;
      s.mtime = st.st_mtim;
      s.ctime = st.st_ctim;
    }
    files_.push_back(s);
  }
}

bool ShadowDrive::Changed(const Shadowed& file) const {
  struct stat st {};
  const bool exists = stat(file.host_path.c_str(), &st) == 0;
  if (exists != file.existed) return true;
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return exists && (st.st_dev != file.device || st.st_ino != file.inode ||
                    st.st_size != file.size || !same(st.st_mtim, file.mtime) ||
                    !same(st.st_ctim, file.ctime));
}

void ShadowDrive::WriteBack() {
  std::vector<FileChange> changes;
  for (const Shadowed& f : files_) {
    if (!Changed(f)) continue;
    const bool exists = access(f.host_path.c_str(), F_OK) == 0;
    changes.push_back({f.dos_path, exists ? f.host_path : ""});
  }
  if (changes.empty()) return;
  if (!writable_) {
    std::string names;
    for (const FileChange& c : changes) names += (names.empty() ? "" : ", ") + c.target;
    throw ImageError(image_name_ + " is read-only: " + names + " not written to it");
  }
  const std::string scratch = root_ + "/.change";
  std::filesystem::create_directory(scratch);
  ApplyChange(volume_, changes, listing_, scratch);
}

}  // namespace kavrin
