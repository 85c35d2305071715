#include "dos/dos_fs.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include "dos/cp437.h"
#include "dos/dos_error.h"
#include "dos/fd.h"

extern char** environ;

namespace kavrin {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr char kNullDevice[] = "/dev/null";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool IsBadChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || std::strchr("\"+,;<=>[]|:", c) != nullptr;
}

Text BaseOf(const Text& name) { return name.substr(0, name.find('.')); }

// A component as typed: at most one dot, something before it, no bad
// character, wildcards only where a pattern is wanted.
Text ParseComponent(const Text& segment, bool wildcards) {
  for (char c : segment)
    if (IsBadChar(c) || (IsWildcard(c) && !wildcards)) ThrowDos(dos::kBadFileName);
  const size_t dot = segment.find('.');
  if (dot == 0) ThrowDos(dos::kBadFileName);
  if (dot != Text::npos && segment.find('.', dot + 1) != Text::npos)
    ThrowDos(dos::kBadFileName);
  return CutTo83(UpperCase(segment));
}

// A host name the DOS side can see: upper-cased, it is already a complete
// 8.3 name and not the null device.
bool IsVisibleHostName(const Text& upper) {
  if (upper.empty() || upper == "." || upper == "..") return false;
  for (char c : upper)
    if (IsBadChar(c) || IsWildcard(c) || IsSeparator(c)) return false;
  const size_t dot = upper.find('.');
  if (dot == 0 || (dot != Text::npos && upper.find('.', dot + 1) != Text::npos))
    return false;
  return CutTo83(upper) == upper && BaseOf(upper) != "NUL";
}

std::vector<Text> SplitCurrentDir(const Text& dir) {
  std::vector<Text> parts;
  size_t start = 0;
  while (start < dir.size()) {
    size_t end = dir.find('\\', start);
    if (end == Text::npos) end = dir.size();
    if (end > start) parts.push_back(dir.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

DosPath Parse(const Text& path, const DriveMap& drives, bool wildcards) {
  if (path.empty()) ThrowDos(dos::kBadFileName);
  DosPath result;
  Text rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperCase(path.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') ThrowDos(dos::kDeviceUnavailable);
    result.drive = letter;
    rest = path.substr(2);
  } else {
    result.drive = drives.current_drive();
  }
  const bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (!absolute && result.drive == drives.current_drive())
    result.components = SplitCurrentDir(drives.current_dir());

  size_t start = absolute ? 1 : 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const Text segment = rest.substr(start, end - start);
    const bool last = end >= rest.size() - 1;
    if (segment.empty()) ThrowDos(dos::kBadFileName);
    if (segment == "..") {
      if (result.components.empty()) ThrowDos(dos::kPathNotFound);
      result.components.pop_back();
    } else if (segment != ".") {
      result.components.push_back(ParseComponent(segment, wildcards && last));
    }
    start = end + 1;
  }
  result.null_device =
      !result.components.empty() && BaseOf(result.components.back()) == "NUL";
  return result;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsHostFolder(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What stat says of a folder that must be there: 71 for the drive's own
// folder, 76 for another, when it is missing.
struct stat RequireFolder(const std::string& host_folder, bool is_root) {
  struct stat st;
  if (stat(host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    ThrowDos(is_root ? dos::kDiskNotReady : dos::kPathNotFound);
  return st;
}

// Each host name in a folder, "." and ".." left out, handed to take as it
// is read: a folder of thousands of files is not copied for one lookup.
void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& take) {
  const int err = ForEachFolderEntry(folder, [&](std::string_view name) {
    if (name != "." && name != "..") take(name);
  });
  if (err == ENOENT || err == ENOTDIR) ThrowDos(dos::kPathNotFound);
  if (err != 0) ThrowErrno(err, HostOp::kOpenRead);
}

// Whether a host name, upper-cased as DOS does (a-z only), is wanted.
bool SameUpperCase(std::string_view host_name, std::string_view wanted) {
  if (host_name.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    char c = host_name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wanted[i]) return false;
  }
  return true;
}

bool HasUpperHalf(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Case variants of one DOS name: the first in unsigned byte order wins, so
// that the choice does not depend on the order the host lists them in.
void KeepFirst(std::optional<std::string>& best, std::string_view name) {
  if (!best || CompareText(Text(name), *best) < 0) best = std::string(name);
}

// The DOS name a host name stands for: on a UTF-8 host, a name whose
// characters the code page holds is seen in code page 437, as the words
// typed there are taken.
Text DosSpelling(const std::string& host_name, bool utf8_names) {
  return UpperCase(utf8_names ? HostTextToCp437(host_name) : host_name);
}

// Its bytes as they are match too: names that reached the DOS side
// unconverted (typed into the interpreter) keep finding their files.
std::optional<std::string> MatchEntry(const std::string& folder, const Text& wanted,
                                      bool utf8_names) {
  std::optional<std::string> best;
  ForEachName(folder, [&](std::string_view name) {
    if (SameUpperCase(name, wanted) ||
        (utf8_names && HasUpperHalf(name) && DosSpelling(std::string(name), true) == wanted))
      KeepFirst(best, name);
  });
  return best;
}

// Whether some spelling of an upper-case name other than itself, with
// letters a-z put in lower case, may name an entry: looked up one by one,
// which on a host that finds names without regard to case asks the same
// question again. Any failure but "no such entry" (a folder that may be
// read but not searched) counts as a maybe, so that the folder is read.
bool MayHoldOtherSpelling(const std::string& folder, const Text& upper) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < upper.size(); ++i)
    if (upper[i] >= 'A' && upper[i] <= 'Z') letters.push_back(i);
  std::string spelling = JoinHost(folder, upper);
  const size_t at = spelling.size() - upper.size();
  for (uint64_t lower = 1; lower < (uint64_t{1} << letters.size()); ++lower) {
    for (size_t j = 0; j < letters.size(); ++j) {
      const bool small = (lower >> (letters.size() - 1 - j)) & 1;
      spelling[at + letters[j]] = static_cast<char>(upper[letters[j]] + (small ? 'a' - 'A' : 0));
    }
    struct stat st;
    if (lstat(spelling.c_str(), &st) == 0 || errno != ENOENT) return true;
  }
  return false;
}

// An entry that must exist, with what lstat says of it: the upper-case
// name itself, when the host has it, is the first of its case variants in
// unsigned byte order (they differ only in letters, and upper-case letters
// come first), so one lstat stands for reading the whole folder. That is
// what most lookups find, since DOS programs write upper-case names. A
// name that is not there is ruled out by looking up its other spellings
// where that costs less than reading the folder. 71 (the drive's own
// folder) or 76 when the folder itself is missing.
std::optional<std::string> ExistingEntry(const std::string& folder, const Text& wanted,
                                         bool utf8_names, bool is_root, struct stat& st) {
  if (lstat(JoinHost(folder, wanted).c_str(), &st) == 0) return wanted;
  if (utf8_names) {
    const std::string host = Cp437NameToHost(wanted);
    if (host != wanted && lstat(JoinHost(folder, host).c_str(), &st) == 0) return host;
  }
  const struct stat dir = RequireFolder(folder, is_root);
  const uint64_t spellings = CaseSpellings(wanted, utf8_names);
  if (spellings != 0 && ProbingBeatsReading(spellings - 1, static_cast<uint64_t>(dir.st_size)) &&
      !MayHoldOtherSpelling(folder, UpperCase(wanted)))
    return std::nullopt;
  std::optional<std::string> entry = MatchEntry(folder, wanted, utf8_names);
  // One listed but not to be looked at is still there: opening it says why not.
  if (entry && lstat(JoinHost(folder, *entry).c_str(), &st) != 0) st = {};
  return entry;
}

// Whether the host finds a name only in its own letter case: the file
// systems of Linux that do, less a folder they fold case in. Anything else
// (FAT, NTFS, a network share, a casefolded folder) may find "WIN.COM" under
// the listed name "win.com".
bool FolderKeepsCase(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x794C7630:  // overlayfs
      return true;
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // F2FS
      break;
    default:
      return false;
  }
  const UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  if (!fd || ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return errno == ENOTTY;
  return (flags & FS_CASEFOLD_FL) == 0;
}

// A folder that host_cwd, free of links and dots, lies in by its very
// spelling is free of them too: the drive a run is started in needs no
// link resolved.
bool IsCanonicalPart(const std::string& folder, const std::string& host_cwd) {
  if (!host_cwd.starts_with(folder) || folder.empty() || folder.back() == '/') return folder == "/";
  return host_cwd.size() == folder.size() || host_cwd[folder.size()] == '/';
}

std::string Canonical(const std::string& host_path) {
  std::unique_ptr<char, void (*)(void*)> real(realpath(host_path.c_str(), nullptr), free);
  return real ? std::string(real.get()) : host_path;
}

// The host folder's place inside root as "\A\B\", or "\" when it lies
// outside or cannot be named in 8.3.
Text PlaceInside(const std::string& root, const std::string& folder, bool utf8_names) {
  std::string rest;
  if (folder == root) return "\\";
  if (root == "/") {
    rest = folder.substr(1);
  } else if (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
             folder[root.size()] == '/') {
    rest = folder.substr(root.size() + 1);
  } else {
    return "\\";
  }
  Text place = "\\";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const Text upper = DosSpelling(rest.substr(start, end - start), utf8_names);
    if (!IsVisibleHostName(upper)) return "\\";
    place += upper + "\\";
    start = end + 1;
  }
  return place;
}

// One 8.3 half (base or extension) in fixed width, '*' spread out as '?'.
Text Field(const Text& part, size_t width) {
  Text field;
  for (char c : part) {
    if (field.size() == width) break;
    if (c == '*') return field + Text(width - field.size(), '?');
    field.push_back(c);
  }
  return field + Text(width - field.size(), ' ');
}

Text FixedForm(const Text& name) {
  const size_t dot = name.find('.');
  const Text ext = dot == Text::npos ? Text() : name.substr(dot + 1);
  return Field(name.substr(0, dot), kBaseLength) + Field(ext, kExtensionLength);
}

}  // namespace

uint64_t CaseSpellings(const Text& name, bool utf8_names) {
  uint64_t spellings = 1;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (utf8_names && (u < 0x20 || u > 0x7E)) return 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) spellings *= 2;
  }
  return spellings;
}

// Measured on ext4 and tmpfs: a lookup of a missing name about 1 us, a
// folder read about 4 us and from 1.4 ns (one block, few entries) to 9 ns
// (thousands of entries) a byte of its size. The lower figure is taken, so
// that a small folder is read.
bool ProbingBeatsReading(uint64_t lookups, uint64_t folder_bytes) {
  constexpr uint64_t kLookupNs = 1000, kReadNs = 4000, kReadByteNs = 2;
  return lookups * kLookupNs <= kReadNs + folder_bytes * kReadByteNs;
}

Text CutTo83(const Text& component) {
  const size_t dot = component.find('.');
  const Text base = component.substr(0, std::min(dot, kBaseLength));
  if (dot == Text::npos) return base;
  const Text ext = component.substr(dot + 1, kExtensionLength);
  return ext.empty() ? base : base + "." + ext;
}

bool MatchesPattern(const Text& name, const Text& pattern) {
  const Text n = FixedForm(name);
  const Text p = FixedForm(pattern);
  for (size_t i = 0; i < n.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

DosPath ParseDosPath(const Text& path, const DriveMap& drives) {
  return Parse(path, drives, false);
}

DosPath ParseDosPattern(const Text& path, const DriveMap& drives) {
  return Parse(path, drives, true);
}

DriveMap DriveMap::FromEnvironment(char** envp, const std::string& host_cwd) {
  DriveMap map;
  constexpr std::string_view kPrefix = "DOSDRIVE_";
  for (char** e = envp; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.size() <= kPrefix.size() + 2 || !entry.starts_with(kPrefix)) continue;
    const char letter = entry[kPrefix.size()];
    if (letter < 'A' || letter > 'Z' || entry[kPrefix.size() + 1] != '=') continue;
    if (map.IsMapped(letter)) continue;  // the first entry wins, as getenv
    std::string value(entry.substr(kPrefix.size() + 2));
    if (value[0] != '/') value = JoinHost(host_cwd, value);
    map.Map(letter, IsCanonicalPart(value, host_cwd) ? value : Canonical(value));
  }
  if (!map.IsMapped('C')) map.Map('C', host_cwd);
  map.utf8_names_ = HostTextIsUtf8(envp);
  map.current_dir_ = PlaceInside(map.Root('C'), host_cwd, map.utf8_names_);
  return map;
}

void DriveMap::Map(char letter, const std::string& host_root) {
  roots_[letter] = host_root;
}

const std::string& DriveMap::Root(char letter) const {
  const auto found = roots_.find(letter);
  if (found == roots_.end()) ThrowDos(dos::kDeviceUnavailable);
  return found->second;
}

bool DriveMap::IsMapped(char letter) const { return roots_.count(letter) != 0; }

DosFileSystem DosFileSystem::FromProcess() {
  std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), free);
  if (!cwd) ThrowErrno(errno, HostOp::kOpenRead);
  return DosFileSystem(DriveMap::FromEnvironment(environ, cwd.get()));
}

// The host folder reached by the first depth components, and what the
// look that found it a folder said of it (the drive's own folder, depth 0,
// is not looked at). A lookup in the drive's folder that finds nothing
// looks at it, and one that finds something has shown it is there.
//
// Remembered folders are sound for a program of one command line that
// makes no folders. Another process that renames or removes one while it
// runs could as well have done so just after a fresh lookup, which this
// program's next step would then meet in the same way; one it runs and
// waits for is no such other process, so they are forgotten after it
// (ForgetFolders). Its own writes make no folder, and no case variant of a
// listed name (they write under the spelling listed); a link to a folder
// it deletes leaves a remembered path that no longer leads anywhere, so a
// name looked up in it is 76, as when the walk finds no folder there.
std::string DosFileSystem::HostFolder(const DosPath& path, size_t depth,
                                      struct stat* folder) const {
  std::string host = drives_.Root(path.drive);
  std::vector<Text> keys;  // the DOS folders on the way, as folders_ keys them
  size_t i = 0;
  struct stat st{};
  if (remember_) {
    keys.push_back(Text(1, path.drive));
    for (size_t k = 0; k < depth; ++k) keys.push_back(keys.back() + "\\" + path.components[k]);
    for (i = depth; i > 0; --i) {
      if (const auto found = folders_.find(keys[i]); found != folders_.end()) {
        std::tie(host, st) = found->second;
        break;
      }
    }
  }
  for (; i < depth; ++i) {
    const auto entry = ExistingEntry(host, path.components[i], drives_.utf8_names(), i == 0, st);
    if (!entry) ThrowDos(dos::kPathNotFound);
    host = JoinHost(host, *entry);
    if (S_ISLNK(st.st_mode) && stat(host.c_str(), &st) != 0) ThrowDos(dos::kPathNotFound);
    if (!S_ISDIR(st.st_mode)) ThrowDos(dos::kPathNotFound);
    if (remember_) folders_[keys[i + 1]] = {host, st};
  }
  if (folder != nullptr && depth > 0) *folder = st;
  return host;
}

struct stat DosFileSystem::DriveFolder(char drive, const std::string& host_folder) const {
  if (!remember_) return RequireFolder(host_folder, true);
  const Text key(1, drive);
  if (const auto found = folders_.find(key); found != folders_.end()) return found->second.second;
  const struct stat st = RequireFolder(host_folder, true);
  folders_[key] = {host_folder, st};
  return st;
}

FolderNames::FolderNames(const std::string& host_folder, bool utf8_names)
    : FolderNames(host_folder, utf8_names,
                  static_cast<uint64_t>(RequireFolder(host_folder, false).st_size)) {}

FolderNames::FolderNames(const std::string& host_folder, bool utf8_names, uint64_t folder_bytes)
    : folder_(host_folder), folder_bytes_(folder_bytes), utf8_names_(utf8_names) {}

// Whether a name's spellings may still be looked up one by one, rather
// than the folder read, for all asked so far: they are counted.
bool FolderNames::MayLookUp(uint64_t spellings) const {
  if (loaded_ || spellings == 0 || !ProbingBeatsReading(looked_up_ + spellings, folder_bytes_))
    return false;
  looked_up_ += spellings;
  return true;
}

void FolderNames::Load() const {
  if (loaded_) return;
  ForEachName(folder_, [&](std::string_view name) { Remember(std::string(name)); });
  loaded_ = true;
}

void FolderNames::Add(const std::string& host_name) {
  if (loaded_) Remember(host_name);
}

// Its bytes as they are match too: names that reached the DOS side
// unconverted (typed into the interpreter) keep finding their files.
void FolderNames::Remember(const std::string& host_name) const {
  const Text upper = UpperCase(host_name);
  upper_.insert(upper);
  for (const Text& key : {upper, DosSpelling(host_name, utf8_names_)}) {
    std::optional<std::string> best;
    if (const auto found = by_dos_.find(key); found != by_dos_.end()) best = found->second;
    KeepFirst(best, host_name);
    by_dos_[key] = *best;
  }
}

// An upper-case name found as it is needs the folder read only where the
// host may list it otherwise.
std::optional<std::string> FolderNames::Match(const Text& wanted) const {
  if (MayLookUp(CaseSpellings(wanted, utf8_names_))) {
    struct stat st;
    if (lstat(JoinHost(folder_, wanted).c_str(), &st) == 0) {
      if (!keeps_case_) keeps_case_ = FolderKeepsCase(folder_);
      if (*keeps_case_) return wanted;
    } else if (errno == ENOENT && !MayHoldOtherSpelling(folder_, UpperCase(wanted))) {
      return std::nullopt;
    }
  }
  Load();
  const auto found = by_dos_.find(wanted);
  if (found == by_dos_.end()) return std::nullopt;
  return found->second;
}

bool FolderNames::Holds(const Text& name) const {
  const Text upper = UpperCase(name);
  if (MayLookUp(CaseSpellings(upper, false))) {
    struct stat st;
    if (lstat(JoinHost(folder_, upper).c_str(), &st) == 0) return true;
    if (errno == ENOENT) return MayHoldOtherSpelling(folder_, upper);
  }
  Load();
  return upper_.count(upper) > 0;
}

// An existing entry, else (for writing) the upper-case 8.3 name to create;
// seen, when asked for, gets what lstat said of an existing one.
std::optional<std::string> DosFileSystem::Locate(const Text& dos_path, bool must_exist,
                                                 const FolderNames* names, struct stat* seen,
                                                 bool any_spelling) const {
  const DosPath path = ParseDosPath(dos_path, drives_);
  const std::string folder = HostFolder(path, path.components.empty() ? 0 : path.components.size() - 1);
  if (path.components.empty() || path.null_device) {
    struct stat root{};
    if (path.components.size() <= 1) root = DriveFolder(path.drive, folder);
    if (seen != nullptr) {
      *seen = {};
      if (path.components.empty()) *seen = root;
    }
    return path.components.empty() ? folder : kNullDevice;
  }
  return EntryIn(folder, path, must_exist, names, seen, any_spelling);
}

// The last component's entry in its folder, found through names when given.
std::optional<std::string> DosFileSystem::EntryIn(const std::string& folder, const DosPath& path,
                                                  bool must_exist, const FolderNames* names,
                                                  struct stat* seen, bool any_spelling) const {
  const Text& name = path.components.back();
  const bool utf8 = drives_.utf8_names();
  std::optional<std::string> entry;
  if (names != nullptr) {
    entry = names->Match(name);
  } else {
    struct stat st;
    entry = ExistingEntry(folder, name, utf8, path.components.size() == 1, st);
    if (seen != nullptr) *seen = st;
    // A file to write keeps the spelling the host lists, even on a host
    // that finds names without regard to case: there the name found need
    // not be the one listed, so the folder is read, unless it keeps case.
    if (entry && !must_exist && !any_spelling && !FolderKeepsCase(folder))
      entry = MatchEntry(folder, name, utf8);
  }
  if (!entry && must_exist) return std::nullopt;
  return JoinHost(folder, entry ? *entry : utf8 ? Cp437NameToHost(name) : name);
}

std::string DosFileSystem::FindExisting(const Text& dos_path) const {
  std::optional<std::string> host = Locate(dos_path, true);
  if (!host) ThrowDos(dos::kFileNotFound);
  return *host;
}

std::string DosFileSystem::FindExisting(const Text& dos_path, struct stat& seen) const {
  std::optional<std::string> host = Locate(dos_path, true, nullptr, &seen);
  if (!host) ThrowDos(dos::kFileNotFound);
  return *host;
}

// The checks before a write expect nothing there; an exception for each
// would cost more than the lookup.
std::optional<std::string> DosFileSystem::FindIfExists(const Text& dos_path) const {
  return Locate(dos_path, true);
}

std::optional<std::string> DosFileSystem::FindIfExists(const Text& dos_path,
                                                       struct stat& seen) const {
  return Locate(dos_path, true, nullptr, &seen);
}

std::string DosFileSystem::PathForWrite(const Text& dos_path) const {
  return *Locate(dos_path, false);
}

std::string DosFileSystem::PathToOpen(const Text& dos_path) const {
  return *Locate(dos_path, false, nullptr, nullptr, true);
}

std::string DosFileSystem::PathForWrite(const Text& dos_path, const FolderNames& names) const {
  return *Locate(dos_path, false, &names);
}

// The folder's size comes from the look that found it a folder on the way,
// or for the drive's own folder from the stat that tells it is there (71),
// which a lookup of the name in it that finds nothing would ask too.
std::string DosFileSystem::PathForWrite(const Text& dos_path,
                                        std::optional<FolderNames>& names) const {
  const DosPath path = ParseDosPath(dos_path, drives_);
  if (path.components.empty() || path.null_device) return *Locate(dos_path, false);
  const size_t depth = path.components.size() - 1;
  struct stat st{};
  const std::string folder = HostFolder(path, depth, &st);
  if (depth == 0) st = DriveFolder(path.drive, folder);
  names.emplace(folder, drives_.utf8_names(), static_cast<uint64_t>(st.st_size));
  return *EntryIn(folder, path, false, &*names, nullptr);
}

std::string DosFileSystem::HostPathOf(const Text& dos_path) const noexcept {
  try {
    const DosPath path = ParseDosPath(dos_path, drives_);
    if (path.null_device) return kNullDevice;
    std::string host = drives_.Root(path.drive);
    bool found = IsHostFolder(host);
    for (const Text& component : path.components) {
      struct stat st;
      const auto entry =
          found ? ExistingEntry(host, component, drives_.utf8_names(), false, st) : std::nullopt;
      host = JoinHost(host, entry ? *entry : component);
      found = entry && IsHostFolder(host);
    }
    return host;
  } catch (...) {
    return "";
  }
}

std::vector<DosEntry> DosFileSystem::FindMatching(const Text& dos_pattern) const {
  const DosPath path = ParseDosPattern(dos_pattern, drives_);
  if (path.components.empty()) ThrowDos(dos::kBadFileName);
  const std::string folder = HostFolder(path, path.components.size() - 1);
  if (path.components.size() == 1) RequireFolder(folder, true);
  std::map<Text, std::optional<std::string>> winners;
  ForEachName(folder, [&](std::string_view name) {
    const Text upper = DosSpelling(std::string(name), drives_.utf8_names());
    if (IsVisibleHostName(upper) && MatchesPattern(upper, path.components.back()))
      KeepFirst(winners[upper], name);
  });
  std::vector<DosEntry> entries;
  for (const auto& [name, host_name] : winners) {
    DosEntry entry{name, JoinHost(folder, *host_name)};
    entry.is_folder = IsHostFolder(entry.host_path);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool DosFileSystem::IsNullDevice(const Text& dos_path) const {
  return ParseDosPath(dos_path, drives_).null_device;
}

Text DosFileSystem::CurrentDirectory() const {
  Text dir = drives_.current_dir();
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  return Text(1, drives_.current_drive()) + ":" + dir;
}

}  // namespace kavrin
