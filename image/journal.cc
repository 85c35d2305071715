#include "image/journal.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "dos/fd.h"
#include "dos/temporary_name.h"
#include "image/image_error.h"

namespace kavrin {
namespace {

constexpr char kHeading[] = "KAVRIN CHANGE";
constexpr char kEnd[] = "END";

uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::optional<uint32_t> ParseHex(const std::string& text) {
  if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd || WriteAll(fd.get(), bytes.data(), bytes.size()) != 0)
    throw ImageError("cannot write " + path + ": " + std::strerror(errno));
}

// The new contents under the temporary name, for mcopy to take the name
// from: a second link, or a copy where links cannot be made.
void Stage(const std::string& from, const std::string& as) {
  std::error_code error;
  std::filesystem::create_hard_link(from, as, error);
  if (error) std::filesystem::copy_file(from, as, error);
  if (error) throw ImageError("cannot write " + as + ": " + error.message());
}

std::set<std::string> RootOf(const FolderFiles& listing) {
  const auto root = listing.find("\\");
  return root == listing.end() ? std::set<std::string>{} : root->second;
}

bool InRoot(const std::set<std::string>& root, const std::string& path) {
  return root.count(NameOf(path)) != 0;
}

// Step 4: one command for the plan and the mark. A crash before it lasts
// leaves the journal, which the next run finishes again at no cost: no
// sync after it.
void RemoveJournal(FatVolume& volume, const std::set<std::string>& root) {
  std::vector<std::string> files = {kJournal};
  if (InRoot(root, kJournalMark)) files.push_back(kJournalMark);
  volume.Remove(files);
}

// A step's temporary file moved over its target; root, the names in the
// root, kept in step with it.
void MoveOver(FatVolume& volume, const JournalStep& s, std::set<std::string>& root) {
  volume.Move(s.temporary, s.target);
  root.erase(NameOf(s.temporary));
  if (FolderOf(s.target) == "\\") root.insert(NameOf(s.target));
}

// Step 3 and 4, again as often as a kill asks. present: the files of the
// root and of the targets' folders.
void Finish(FatVolume& volume, const std::vector<JournalStep>& steps, const FolderFiles& present) {
  std::set<std::string> root = RootOf(present);
  std::vector<std::string> removed;
  for (const JournalStep& s : steps) {
    // A move over the old file is one mtools command, which a kill of this
    // process does not stop half way: WIN.COM is never missing.
    if (!s.temporary.empty() && InRoot(root, s.temporary)) {
      MoveOver(volume, s, root);
    } else if (s.temporary.empty() && Holds(present, s.target)) {
      removed.push_back(s.target);
    }
  }
  if (!removed.empty()) volume.Remove(removed);
  volume.Sync();
  RemoveJournal(volume, root);
}

// Undoes step 1: the targets are untouched. A plan cut short (by a crash of
// the host: a kill lets mtools finish) does not say which temporary files
// were begun: every file of the root with a temporary file's name goes then.
// The temporary files go in the same command as the plan; should a crash
// lose some of it, the next run looks again. No sync: the next change's
// first sync covers it.
void Undo(FatVolume& volume, const std::optional<std::vector<JournalStep>>& steps,
          const std::set<std::string>& root) {
  std::vector<std::string> files;
  for (const std::string& name : root) {
    bool ours = false;
    if (steps) {
      for (const JournalStep& s : *steps) ours = ours || s.temporary == "\\" + name;
    } else {
      ours = IsTemporaryName(name);
    }
    if (ours) files.push_back("\\" + name);
  }
  for (const char* journal : {kJournalMark, kJournal})
    if (InRoot(root, journal)) files.push_back(journal);
  if (!files.empty()) volume.Remove(files);
}

// Whether step 2 was made: the first temporary file is gone and its target
// holds what the plan says. scratch: an empty host folder.
bool Decided(FatVolume& volume, const std::vector<JournalStep>& steps,
             const std::set<std::string>& root, const std::string& scratch) {
  const JournalStep& first = steps.front();
  if (InRoot(root, first.temporary)) return false;
  // Not there: a file the change was to make. It comes out under its long
  // name where it has one: the one file in the folder.
  if (!volume.CopyOut({first.target}, scratch).empty()) return false;
  std::optional<FileStamp> held;
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
    held = StampOf(entry.path());
    std::filesystem::remove(entry.path());
  }
  return held == first.stamp;
}

// A free temporary name in the root for each replacement; the first step
// is the stamped one.
std::vector<JournalStep> Plan(const std::vector<FileChange>& changes, size_t first,
                              std::set<std::string> taken) {
  std::mt19937 random(std::random_device{}());
  auto temporary = [&] {
    std::string name;
    do name = TemporaryName(static_cast<uint32_t>(random()));
    while (taken.count(name));
    taken.insert(name);
    return "\\" + name;
  };
  std::vector<JournalStep> steps;
  if (first == changes.size()) steps.push_back({temporary(), kJournalMark, FileStamp{}});
  for (size_t i = 0; i < changes.size(); ++i) {
    JournalStep step{"", changes[i].target, std::nullopt};
    if (!changes[i].host_file.empty()) step.temporary = temporary();
    if (i == first) {
      steps.insert(steps.begin(), step);
    } else {
      steps.push_back(step);
    }
  }
  return steps;
}

// The change whose new file shows best that it was moved: of those whose
// target differs, the smallest (its CRC is reckoned on every change);
// changes.size() for none.
size_t FirstOf(const std::vector<FileChange>& changes) {
  size_t first = changes.size();
  uintmax_t smallest = UINTMAX_MAX;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].host_file.empty() || !changes[i].differs) continue;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(changes[i].host_file, error);
    if (!error && size < smallest) first = i, smallest = size;
  }
  return first;
}

// Before step 1: the folders a new file goes into that the volume lacks (the
// first add makes the logo folder), outermost first. An empty folder left
// by a run cut short is harmless, so they need no journal.
void MakeFolders(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& present) {
  std::set<std::string> wanted;  // every folder on the way, "\A" before "\A\B"
  for (const FileChange& c : changes) {
    if (c.host_file.empty() || present.count(FolderOf(c.target))) continue;
    const std::string folder = FolderOf(c.target);
    for (size_t at = folder.find('\\', 1);; at = folder.find('\\', at + 1)) {
      wanted.insert(folder.substr(0, at));
      if (at == std::string::npos) break;
    }
  }
  if (wanted.empty()) return;
  std::vector<std::string> ordered(wanted.begin(), wanted.end());
  std::sort(ordered.begin(), ordered.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  const FolderFiles there = volume.List(ordered);
  for (const std::string& folder : ordered)
    if (!there.count(folder)) volume.MakeFolder(folder);
}

// Step 1 in one mtools command: the plan first, then the new files (and
// the mark, when the plan has one). steps: as Plan made them (the first one
// the mark or changes[first], the others in the order of changes), with
// the first one's stamp still to be given.
void WritePlan(FatVolume& volume, const std::vector<FileChange>& changes, size_t first,
               std::vector<JournalStep>& steps, const std::string& scratch) {
  std::vector<std::string> staged = {scratch + "/" + NameOf(kJournal)};
  std::string stamped;
  if (first == changes.size()) {
    // A few random bytes: no mark left by an earlier change holds them.
    std::random_device random;
    stamped = scratch + "/" + NameOf(steps.front().temporary);
    WriteHostFile(stamped, "KAVRIN " + Hex(random()) + Hex(random()) + "\r\n");
    staged.push_back(stamped);
  } else {
    stamped = changes[first].host_file;
  }
  size_t next = 1;
  for (size_t i = 0; i < changes.size(); ++i) {
    const JournalStep& s = i == first ? steps.front() : steps[next++];
    if (s.temporary.empty()) continue;
    staged.push_back(scratch + "/" + NameOf(s.temporary));
    Stage(changes[i].host_file, staged.back());
  }
  steps.front().stamp = StampOf(stamped);
  if (!steps.front().stamp) throw ImageError("cannot read " + stamped + ": " + std::strerror(errno));
  WriteHostFile(staged.front(), FormatJournal(steps));
  volume.CopyIn(staged, "\\");
}

}  // namespace

std::string FormatJournal(const std::vector<JournalStep>& steps) {
  std::string text = std::string(kHeading) + "\r\n";
  for (const JournalStep& s : steps) {
    if (s.temporary.empty()) {
      text += "DEL " + s.target + "\r\n";
      continue;
    }
    text += "PUT " + s.temporary + " " + s.target;
    if (s.stamp) text += " " + std::to_string(s.stamp->size) + " " + Hex(s.stamp->crc);
    text += "\r\n";
  }
  return text + kEnd + " " + Hex(Crc32(text)) + "\r\n";
}

std::optional<std::vector<JournalStep>> ParseJournal(const std::string& text) {
  const size_t end = text.rfind(std::string("\r\n") + kEnd + " ");
  if (end == std::string::npos) return std::nullopt;
  const std::string body = text.substr(0, end + 2);
  if (text.substr(end + 2) != std::string(kEnd) + " " + Hex(Crc32(body)) + "\r\n")
    return std::nullopt;
  std::istringstream lines(body);
  std::string line;
  if (!std::getline(lines, line) || line != std::string(kHeading) + "\r") return std::nullopt;
  std::vector<JournalStep> steps;
  while (std::getline(lines, line)) {
    if (line.empty() || line.back() != '\r') return std::nullopt;
    line.pop_back();
    std::istringstream words(line);
    std::string verb, first, second, size, crc, extra;
    words >> verb >> first >> second >> size >> crc >> extra;
    const bool stamped = steps.empty();
    if (verb == "PUT" && !second.empty() && FolderOf(first) == "\\" && extra.empty() &&
        stamped == !crc.empty() && size.empty() == crc.empty()) {
      JournalStep step{first, second, std::nullopt};
      if (stamped) {
        const std::optional<uint32_t> value = ParseHex(crc);
        if (!value || size.find_first_not_of("0123456789") != std::string::npos)
          return std::nullopt;
        step.stamp = FileStamp{std::stoull(size), *value};
      }
      steps.push_back(step);
    } else if (verb == "DEL" && !first.empty() && second.empty() && !stamped) {
      steps.push_back({"", first, std::nullopt});
    } else {
      return std::nullopt;
    }
  }
  if (steps.empty()) return std::nullopt;
  return steps;
}

std::optional<FileStamp> StampOf(const std::string& host_path) {
  UniqueFd fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  FileStamp stamp;
  uLong crc = crc32(0L, Z_NULL, 0);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
    stamp.size += static_cast<uint64_t>(got);
  }
  stamp.crc = static_cast<uint32_t>(crc);
  return stamp;
}

bool FinishOrUndo(FatVolume& volume, const std::set<std::string>& root_files,
                  const std::string& scratch_folder) {
  if (!root_files.count(NameOf(kJournal))) {
    // A mark without a plan: a crash lost part of step 4.
    if (!root_files.count(NameOf(kJournalMark))) return false;
    volume.Remove({kJournalMark});
    return true;
  }
  const std::optional<std::vector<JournalStep>> steps = ParseJournal(volume.Read(kJournal));
  if (steps && Decided(volume, *steps, root_files, scratch_folder)) {
    std::set<std::string> folders = {"\\"};
    for (const JournalStep& s : *steps) folders.insert(FolderOf(s.target));
    Finish(volume, *steps, volume.List({folders.begin(), folders.end()}));
  } else {
    Undo(volume, steps, root_files);
  }
  return true;
}

void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& present, const std::string& scratch_folder,
                 const std::function<void()>& once_written) {
  if (changes.empty()) return;
  MakeFolders(volume, changes, present);
  const size_t first = FirstOf(changes);
  std::set<std::string> root = RootOf(present);
  std::vector<JournalStep> steps = Plan(changes, first, root);
  for (const JournalStep& s : steps)
    if (!s.temporary.empty()) root.insert(NameOf(s.temporary));
  root.insert(NameOf(kJournal));
  std::jthread cleaning;  // joined when the change is done, however it ends
  try {
    WritePlan(volume, changes, first, steps, scratch_folder);
    if (once_written) cleaning = std::jthread(once_written);
    volume.Sync();
  } catch (const ImageError&) {
    // Whatever of the plan and the new files mcopy wrote.
    Undo(volume, steps, RootOf(volume.List({"\\"})));
    throw;
  }
  // Step 2 alone, synced before any other move: once it lasts, so do all
  // the new files, and before it no target is touched.
  MoveOver(volume, steps.front(), root);
  volume.Sync();
  FolderFiles now = present;
  now["\\"] = root;
  Finish(volume, {steps.begin() + 1, steps.end()}, now);
}

}  // namespace kavrin
