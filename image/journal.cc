#include "image/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "dos/fd.h"
#include "dos/temporary_name.h"
#include "image/image_error.h"

namespace kavrin {
namespace {

constexpr char kHeading[] = "KAVRIN CHANGE";
constexpr char kEnd[] = "END";

std::vector<std::string> FoldersOf(const std::vector<JournalStep>& steps) {
  std::set<std::string> folders;
  for (const JournalStep& s : steps) folders.insert(FolderOf(s.target));
  return {folders.begin(), folders.end()};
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

// Step 4 and 5, again as often as a kill asks. present: which temporary
// files and targets there are.
void Finish(FatVolume& volume, const std::vector<JournalStep>& steps, const FolderFiles& present) {
  for (const JournalStep& s : steps) {
    // A rename over the old file is one mtools command, which a kill of
    // this process does not stop half way: WIN.COM is never missing.
    if (!s.temporary.empty()) {
      if (Holds(present, s.temporary)) volume.Rename(s.temporary, NameOf(s.target));
    } else if (Holds(present, s.target)) {
      volume.Remove(s.target);
    }
  }
  volume.Sync();
  volume.Remove(kJournal);
  volume.Sync();
}

void RemoveTemporaries(FatVolume& volume, const std::vector<JournalStep>& steps) {
  const FolderFiles present = volume.List(FoldersOf(steps));
  for (const JournalStep& s : steps)
    if (!s.temporary.empty() && Holds(present, s.temporary)) volume.Remove(s.temporary);
}

// A free temporary name for each replacement, in its target's folder.
std::vector<JournalStep> Plan(const std::vector<FileChange>& changes, FolderFiles taken) {
  std::mt19937 random(std::random_device{}());
  std::vector<JournalStep> steps;
  for (const FileChange& c : changes) {
    JournalStep step{"", c.target};
    if (!c.host_file.empty()) {
      const std::string folder = FolderOf(c.target);
      std::string name;
      do name = TemporaryName(static_cast<uint32_t>(random()));
      while (taken[folder].count(name));
      taken[folder].insert(name);
      step.temporary = (folder == "\\" ? "" : folder) + "\\" + name;
    }
    steps.push_back(step);
  }
  return steps;
}

// Before step 1: the folders a new file goes into that the volume lacks (the
// first add makes the logo folder), outermost first, into the listing
// too. An empty folder left by a run cut short is harmless, so they need
// no journal.
void MakeFolders(FatVolume& volume, const std::vector<FileChange>& changes, FolderFiles& listing) {
  for (const FileChange& c : changes) {
    if (c.host_file.empty()) continue;
    const std::string folder = FolderOf(c.target);
    for (size_t at = folder.find('\\', 1); !listing.count(folder); at = folder.find('\\', at + 1)) {
      const std::string part = folder.substr(0, at);
      if (!listing.count(part)) volume.MakeFolder(part);
      listing[part];
      if (at == std::string::npos) break;
    }
  }
}

// Step 2: the new files, one mtools command for each folder.
void WriteTemporaries(FatVolume& volume, const std::vector<FileChange>& changes,
                      const std::vector<JournalStep>& steps, const std::string& scratch) {
  std::map<std::string, std::string> dirs;  // folder -> its staging folder
  std::map<std::string, std::vector<std::string>> staged;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].temporary.empty()) continue;
    const std::string folder = FolderOf(steps[i].target);
    const auto [dir, fresh] = dirs.emplace(folder, scratch + "/" + std::to_string(dirs.size() + 1));
    if (fresh) std::filesystem::create_directory(dir->second);
    const std::string host = dir->second + "/" + NameOf(steps[i].temporary);
    Stage(changes[i].host_file, host);
    staged[folder].push_back(host);
  }
  for (const auto& [folder, files] : staged) volume.CopyIn(files, folder);
}

}  // namespace

std::string FormatJournal(const std::vector<JournalStep>& steps) {
  std::string text = std::string(kHeading) + "\r\n";
  for (const JournalStep& s : steps)
    text += s.temporary.empty() ? "DEL " + s.target + "\r\n"
                                : "PUT " + s.temporary + " " + s.target + "\r\n";
  return text + kEnd + "\r\n";
}

std::optional<std::vector<JournalStep>> ParseJournal(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  auto next = [&]() {
    if (!std::getline(lines, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  if (!next() || line != kHeading) return std::nullopt;
  std::vector<JournalStep> steps;
  while (next()) {
    if (line == kEnd) return next() ? std::nullopt : std::optional(steps);
    std::istringstream words(line);
    std::string verb, first, second, extra;
    words >> verb >> first >> second >> extra;
    if (verb == "PUT" && !second.empty() && extra.empty() && FolderOf(first) == FolderOf(second))
      steps.push_back({first, second});
    else if (verb == "DEL" && !first.empty() && second.empty())
      steps.push_back({"", first});
    else
      return std::nullopt;
  }
  return std::nullopt;
}

bool FinishOrUndo(FatVolume& volume, const std::set<std::string>& root_files) {
  const bool decided = root_files.count(NameOf(kJournal)) != 0;
  const bool drafted = root_files.count(NameOf(kJournalDraft)) != 0;
  if (decided) {
    const std::optional<std::vector<JournalStep>> steps = ParseJournal(volume.Read(kJournal));
    if (!steps)
      throw ImageError(std::string(kJournal) +
                       " is damaged: kavrin leaves the image as it is; remove that file "
                       "once WIN.COM and RLE.ZIP are as they should be");
    Finish(volume, *steps, volume.List(FoldersOf(*steps)));
  }
  if (drafted) {
    // A draft cut short was being written when the run was killed: no
    // temporary file had been begun yet.
    const std::optional<std::vector<JournalStep>> steps = ParseJournal(volume.Read(kJournalDraft));
    if (steps) RemoveTemporaries(volume, *steps);
    volume.Remove(kJournalDraft);
    volume.Sync();
  }
  return decided || drafted;
}

void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& listed, const std::string& scratch_folder) {
  if (changes.empty()) return;
  FolderFiles listing = listed;
  MakeFolders(volume, changes, listing);
  const std::vector<JournalStep> steps = Plan(changes, listing);
  const std::string draft = scratch_folder + "/" + NameOf(kJournalDraft);
  WriteHostFile(draft, FormatJournal(steps));
  volume.CopyIn({draft}, "\\");
  volume.Sync();
  try {
    WriteTemporaries(volume, changes, steps, scratch_folder);
    volume.Sync();
  } catch (const ImageError&) {
    RemoveTemporaries(volume, steps);
    volume.Remove(kJournalDraft);
    volume.Sync();
    throw;
  }
  volume.Rename(kJournalDraft, NameOf(kJournal));
  volume.Sync();
  FolderFiles present = listing;
  for (const JournalStep& s : steps)
    if (!s.temporary.empty()) present[FolderOf(s.temporary)].insert(NameOf(s.temporary));
  Finish(volume, steps, present);
}

}  // namespace kavrin
