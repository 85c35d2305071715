#include "image/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <map>
#include <sstream>
#include <thread>

#include "dos/fd.h"
#include "dos/temporary_name.h"
#include "image/image_error.h"

namespace kavrin {
namespace {

constexpr char kHeading[] = "KAVRIN CHANGE";
constexpr char kEnd[] = "END";

// The root, where the temporary files are, and the targets' folders.
std::vector<std::string> FoldersOf(const std::vector<JournalStep>& steps) {
  std::set<std::string> folders = {"\\"};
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

// Step 4 and 5, again as often as a kill asks. present: the files of the
// root and of the targets' folders.
void Finish(FatVolume& volume, const std::vector<JournalStep>& steps, const FolderFiles& present) {
  for (const JournalStep& s : steps) {
    // A move over the old file is one mtools command, which a kill of this
    // process does not stop half way: WIN.COM is never missing.
    if (!s.temporary.empty()) {
      if (Holds(present, s.temporary)) volume.Move(s.temporary, s.target);
    } else if (Holds(present, s.target)) {
      volume.Remove(s.target);
    }
  }
  volume.Sync();
  // A crash before this removal lasts leaves the journal, which the next
  // run finishes again at no cost: no sync after it.
  volume.Remove(kJournal);
}

// Undoes step 1 and 2. A plan cut short (by a crash of the host: a kill
// lets mtools finish) does not say which temporary files were begun: every
// file of the root with a temporary file's name goes then.
void Undo(FatVolume& volume, const std::optional<std::vector<JournalStep>>& steps) {
  const FolderFiles root = volume.List({"\\"});
  for (const std::string& name : root.count("\\") ? root.at("\\") : std::set<std::string>{}) {
    bool ours = false;
    if (steps) {
      for (const JournalStep& s : *steps) ours = ours || s.temporary == "\\" + name;
    } else {
      ours = IsTemporaryName(name);
    }
    if (ours) volume.Remove("\\" + name);
  }
  if (root.count("\\") && root.at("\\").count(NameOf(kJournalDraft))) volume.Remove(kJournalDraft);
  volume.Sync();
}

// A free temporary name in the root for each replacement.
std::vector<JournalStep> Plan(const std::vector<FileChange>& changes, std::set<std::string> taken) {
  std::mt19937 random(std::random_device{}());
  std::vector<JournalStep> steps;
  for (const FileChange& c : changes) {
    JournalStep step{"", c.target};
    if (!c.host_file.empty()) {
      std::string name;
      do name = TemporaryName(static_cast<uint32_t>(random()));
      while (taken.count(name));
      taken.insert(name);
      step.temporary = "\\" + name;
    }
    steps.push_back(step);
  }
  return steps;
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

// Step 1 and 2 in one mtools command: the plan first, then the new files.
void WriteDraft(FatVolume& volume, const std::vector<FileChange>& changes,
                const std::vector<JournalStep>& steps, const std::string& scratch) {
  std::vector<std::string> staged = {scratch + "/" + NameOf(kJournalDraft)};
  WriteHostFile(staged.front(), FormatJournal(steps));
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].temporary.empty()) continue;
    staged.push_back(scratch + "/" + NameOf(steps[i].temporary));
    Stage(changes[i].host_file, staged.back());
  }
  volume.CopyIn(staged, "\\");
}

// The sync of all the new files' data waits for the disk: the caller's
// clean-up goes on meanwhile.
void SyncWhile(FatVolume& volume, const std::function<void()>& work) {
  if (!work) return volume.Sync();
  std::exception_ptr failed;
  std::thread sync([&] {
    try {
      volume.Sync();
    } catch (...) {
      failed = std::current_exception();
    }
  });
  work();
  sync.join();
  if (failed) std::rethrow_exception(failed);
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
    if (verb == "PUT" && !second.empty() && extra.empty() && FolderOf(first) == "\\")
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
  if (drafted) Undo(volume, ParseJournal(volume.Read(kJournalDraft)));
  return decided || drafted;
}

void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& present, const std::string& scratch_folder,
                 const std::function<void()>& while_syncing) {
  if (changes.empty()) return;
  const auto root = present.find("\\");
  MakeFolders(volume, changes, present);
  const std::vector<JournalStep> steps =
      Plan(changes, root == present.end() ? std::set<std::string>{} : root->second);
  try {
    WriteDraft(volume, changes, steps, scratch_folder);
    SyncWhile(volume, while_syncing);
  } catch (const ImageError&) {
    Undo(volume, steps);
    throw;
  }
  volume.Move(kJournalDraft, kJournal);
  volume.Sync();
  FolderFiles now = present;
  for (const JournalStep& s : steps)
    if (!s.temporary.empty()) now["\\"].insert(NameOf(s.temporary));
  Finish(volume, steps, now);
}

}  // namespace kavrin
