#include "image/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "dos/fd.h"
#include "dos/temporary_name.h"
#include "image/image_error.h"

namespace kavrin {
namespace {

constexpr char kHeading[] = "KAVRIN CHANGE";
constexpr char kEnd[] = "END";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == 0 ? "\\" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// Which of the paths exist, from one listing of each of their folders.
std::set<std::string> Existing(const FatVolume& volume, const std::vector<std::string>& paths) {
  std::map<std::string, std::set<std::string>> names;
  std::set<std::string> existing;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const std::string folder = FolderOf(path);
    if (!names.count(folder)) {
      std::set<std::string>& in_folder = names[folder];
      for (const FatEntry& e : volume.List(folder).value_or(std::vector<FatEntry>{}))
        if (!e.is_folder) in_folder.insert(e.name);
    }
    if (names[folder].count(NameOf(path))) existing.insert(path);
  }
  return existing;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd || WriteAll(fd.get(), bytes.data(), bytes.size()) != 0)
    throw ImageError("cannot write " + path);
}

// Step 4 and 5, again as often as a kill asks.
void Finish(FatVolume& volume, const std::vector<JournalStep>& steps) {
  std::vector<std::string> paths;
  for (const JournalStep& s : steps) paths.insert(paths.end(), {s.temporary, s.target});
  const std::set<std::string> existing = Existing(volume, paths);
  for (const JournalStep& s : steps) {
    const bool renamed = !s.temporary.empty() && !existing.count(s.temporary);
    if (renamed) continue;
    // A rename over the old file is one mtools command, which a kill of
    // this process does not stop half way: WIN.COM is never missing.
    if (!s.temporary.empty())
      volume.Rename(s.temporary, NameOf(s.target));
    else if (existing.count(s.target))
      volume.Remove(s.target);
  }
  volume.Sync();
  volume.Remove(kJournal);
  volume.Sync();
}

void RemoveTemporaries(FatVolume& volume, const std::vector<JournalStep>& steps) {
  std::vector<std::string> temporaries;
  for (const JournalStep& s : steps) temporaries.push_back(s.temporary);
  for (const std::string& t : Existing(volume, temporaries)) volume.Remove(t);
}

// A free temporary name for each replacement, in its target's folder.
std::vector<JournalStep> Plan(const FatVolume& volume, const std::vector<FileChange>& changes) {
  std::mt19937 random(std::random_device{}());
  std::map<std::string, std::set<std::string>> taken;
  std::vector<JournalStep> steps;
  for (const FileChange& c : changes) {
    JournalStep step{"", c.target};
    if (!c.host_file.empty()) {
      const std::string folder = FolderOf(c.target);
      if (!taken.count(folder))
        for (const FatEntry& e : volume.List(folder).value_or(std::vector<FatEntry>{}))
          taken[folder].insert(e.name);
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

void FinishOrUndo(FatVolume& volume) {
  const std::set<std::string> existing = Existing(volume, {kJournal, kJournalDraft});
  if (existing.count(kJournal)) {
    const std::optional<std::vector<JournalStep>> steps = ParseJournal(volume.Read(kJournal));
    if (!steps)
      throw ImageError(std::string(kJournal) +
                       " is damaged: kavrin leaves the image as it is; remove that file "
                       "once WIN.COM and RLE.ZIP are as they should be");
    Finish(volume, *steps);
  }
  if (existing.count(kJournalDraft)) {
    // A draft cut short was being written when the run was killed: no
    // temporary file had been begun yet.
    const std::optional<std::vector<JournalStep>> steps = ParseJournal(volume.Read(kJournalDraft));
    if (steps) RemoveTemporaries(volume, *steps);
    volume.Remove(kJournalDraft);
    volume.Sync();
  }
}

void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const std::string& scratch_folder) {
  if (changes.empty()) return;
  const std::vector<JournalStep> steps = Plan(volume, changes);
  const std::string draft = scratch_folder + "/journal";
  WriteHostFile(draft, FormatJournal(steps));
  volume.CopyIn(draft, kJournalDraft);
  volume.Sync();
  try {
    for (size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].temporary.empty()) volume.CopyIn(changes[i].host_file, steps[i].temporary);
    volume.Sync();
  } catch (const ImageError&) {
    RemoveTemporaries(volume, steps);
    volume.Remove(kJournalDraft);
    volume.Sync();
    throw;
  }
  volume.Rename(kJournalDraft, NameOf(kJournal));
  volume.Sync();
  Finish(volume, steps);
}

}  // namespace kavrin
