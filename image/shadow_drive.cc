#include "image/shadow_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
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

// Two mtools commands side by side, as a rule: one copy of the files, one
// look at their attributes (which also tells which are there) and at the
// root (which tells whether a killed run left a journal).
void ShadowDrive::CopyOut(const std::vector<std::string>& files) {
  Attributes attributes = CopyOutBatches(files);
  const std::string scratch = root_ + "/out/journal";
  std::filesystem::create_directories(scratch);
  if (writable_ && FinishOrUndo(volume_, attributes.root, scratch)) {
    std::filesystem::remove_all(root_ + "/out");
    attributes = CopyOutBatches(files);
  }
  present_.clear();
  std::vector<std::string> found;
  for (const std::string& f : files) {
    if (attributes.missing.count(f)) continue;
    found.push_back(f);
    present_[FolderOf(f)].insert(NameOf(f));
  }
  present_["\\"].insert(attributes.root.begin(), attributes.root.end());
  MakeShadowFolders(files, found);
  for (const std::string& f : found) MoveIntoPlace(f);
  std::filesystem::remove_all(root_ + "/out");
  Record(files, attributes.read_only);
}

// Batches of files no two of which share a name, each copied into a
// staging folder of its own; the first beside the look at all of them.
ShadowDrive::Attributes ShadowDrive::CopyOutBatches(const std::vector<std::string>& files) {
  std::vector<std::vector<std::string>> batches;
  std::vector<std::set<std::string>> names;
  for (const std::string& f : files) {
    size_t b = 0;
    while (b < batches.size() && names[b].count(NameOf(f))) ++b;
    if (b == batches.size()) batches.emplace_back(), names.emplace_back();
    batches[b].push_back(f);
    names[b].insert(NameOf(f));
  }
  Attributes attributes;
  for (size_t b = 0; b < batches.size(); ++b) {
    const std::string staging = root_ + "/out/" + std::to_string(b);
    std::filesystem::create_directories(staging);
    if (b == 0)
      attributes = volume_.CopyOutAndLook(batches[b], staging, files);
    else
      volume_.CopyOut(batches[b], staging);
    for (const std::string& f : batches[b]) staged_[f] = staging + "/" + NameOf(f);
  }
  return attributes;
}

// The folders of the files, where the image has them: a folder that holds
// a file found does; the others are looked up.
void ShadowDrive::MakeShadowFolders(const std::vector<std::string>& files,
                              const std::vector<std::string>& found) {
  std::set<std::string> known, unknown;
  for (const std::string& f : found) known.insert(FolderOf(f));
  for (const std::string& f : files)
    if (!known.count(FolderOf(f))) unknown.insert(FolderOf(f));
  if (!unknown.empty()) {
    const FolderFiles listed = volume_.List({unknown.begin(), unknown.end()});
    for (const auto& [folder, names] : listed) {
      known.insert(folder);
      present_[folder].insert(names.begin(), names.end());
    }
  }
  for (const std::string& folder : known)
    if (folder != "\\") std::filesystem::create_directories(HostOf(root_, folder));
}

// A file with a long name came out under it: that one again, alone.
void ShadowDrive::MoveIntoPlace(const std::string& file) {
  std::error_code missing;
  std::filesystem::rename(staged_.at(file), HostOf(root_, file), missing);
  if (missing) volume_.CopyOutAs(file, HostOf(root_, file));
}

void ShadowDrive::Record(const std::vector<std::string>& files,
                         const std::vector<std::string>& read_only) {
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
      s.original = UniqueFd(open(s.host_path.c_str(), O_RDONLY | O_CLOEXEC));
    }
    files_.push_back(std::move(s));
  }
}

namespace {

constexpr off_t kCompared = 1 << 20;  // larger files of equal size are not read twice

std::optional<std::string> Contents(int fd) {
  std::string bytes;
  if (lseek(fd, 0, SEEK_SET) != 0 || ReadAll(fd, bytes) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

ShadowDrive::Likeness ShadowDrive::Compare(const Shadowed& file) const {
  if (!file.existed) return Likeness::kOther;
  struct stat now {};
  if (!file.original || stat(file.host_path.c_str(), &now) != 0 || now.st_ino == file.inode)
    return Likeness::kUnknown;  // written in place: what it held is gone
  if (now.st_size != file.size) return Likeness::kOther;
  if (now.st_size > kCompared) return Likeness::kUnknown;
  UniqueFd current(open(file.host_path.c_str(), O_RDONLY | O_CLOEXEC));
  const std::optional<std::string> before = Contents(file.original.get());
  const std::optional<std::string> after = current ? Contents(current.get()) : std::nullopt;
  if (!before || !after) return Likeness::kUnknown;
  return *before == *after ? Likeness::kSame : Likeness::kOther;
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
    if (access(f.host_path.c_str(), F_OK) != 0) {
      changes.push_back({f.dos_path, "", false});
      continue;
    }
    // Replaced by the very same bytes (WIN.COM of the picture it held):
    // nothing to write.
    const Likeness likeness = Compare(f);
    if (likeness != Likeness::kSame)
      changes.push_back({f.dos_path, f.host_path, likeness == Likeness::kOther});
  }
  if (changes.empty()) return;
  if (!writable_) {
    std::string names;
    for (const FileChange& c : changes) names += (names.empty() ? "" : ", ") + c.target;
    throw ImageError(image_name_ + " is read-only: " + names + " not written to it");
  }
  const std::string scratch = root_ + "/.change";
  std::filesystem::create_directory(scratch);
  // Once the new files are in the image, the host copies are of no more
  // use: they go beside the rest of the change. Freeing an archive's pages
  // takes milliseconds (a 100 MiB one about ten), and the run still holds
  // some files open (its turn, what was copied out): they are emptied first.
  ApplyChange(volume_, changes, present_, scratch, [this] {
    for (Shadowed& f : files_) f.original = UniqueFd();
    std::vector<std::filesystem::path> entries;
    std::error_code walking, ignored;
    for (std::filesystem::recursive_directory_iterator it(root_, walking), end;
         !walking && it != end; it.increment(walking))
      if (it->is_regular_file(ignored)) std::filesystem::resize_file(it->path(), 0, ignored);
    walking.clear();
    for (std::filesystem::directory_iterator it(root_, walking), end; !walking && it != end;
         it.increment(walking))
      entries.push_back(it->path());
    for (const std::filesystem::path& entry : entries) std::filesystem::remove_all(entry, ignored);
  });
}

}  // namespace kavrin
