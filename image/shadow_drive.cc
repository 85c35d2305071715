#include "image/shadow_drive.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "image/image_error.h"
#include "image/journal.h"

namespace kavrin {
namespace {

constexpr char kPrefix[] = "kavrin-image-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == 0 ? "\\" : path.substr(0, slash);
}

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
    if (writable_) FinishOrUndo(volume_);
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

void ShadowDrive::CopyOut(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> by_folder;
  for (const std::string& f : files) by_folder[FolderOf(f)].push_back(f);
  std::vector<std::string> present;
  for (const auto& [folder, wanted] : by_folder) {
    const auto entries = volume_.List(folder);
    if (!entries) continue;  // the run finds it missing, as it would on a folder
    std::filesystem::create_directories(HostOf(root_, folder == "\\" ? "" : folder));
    std::set<std::string> names;
    for (const FatEntry& e : *entries)
      if (!e.is_folder) names.insert(e.name);
    std::vector<std::string> here;
    for (const std::string& f : wanted)
      if (names.count(f.substr(f.rfind('\\') + 1))) here.push_back(f);
    volume_.CopyOut(here, HostOf(root_, folder == "\\" ? "" : folder));
    present.insert(present.end(), here.begin(), here.end());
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
  ApplyChange(volume_, changes, root_);
}

}  // namespace kavrin
