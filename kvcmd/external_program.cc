#include "kvcmd/external_program.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/spawn.h"
#include "dos/startup.h"

namespace kavrin {
namespace {

bool EndsWith(const Text& text, const char* suffix) {
  const Text s(suffix);
  return text.size() > s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Upper-case host names that the word may stand for, best first.
std::vector<Text> Candidates(const Text& word) {
  Text upper = UpperCase(word);
  if (upper.empty() || upper.find_first_of("\\/:*?") != Text::npos) return {};
  if (upper.back() == '.') upper.pop_back();  // "PKZIP." has no extension
  for (const char* ext : {".COM", ".EXE"}) {
    if (EndsWith(upper, ext)) {
      const Text base = upper.substr(0, upper.size() - 4);
      if (base.find('.') != Text::npos) return {};
      return {upper, base};
    }
  }
  if (upper.empty() || upper.find('.') != Text::npos) return {};
  return {upper, upper + ".COM", upper + ".EXE"};
}

// An executable plain file, and what the host calls it.
std::optional<FileId> ExecutableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The best match in one folder; among names differing only in case, the
// first in byte order, as the file layer chooses.
std::optional<std::pair<std::string, FileId>> FindIn(const std::string& folder,
                                                     const std::vector<Text>& candidates) {
  std::optional<std::pair<std::string, FileId>> best;
  size_t best_rank = candidates.size();
  Text best_name;
  ForEachFolderEntry(folder, [&](std::string_view entry) {
    const Text name(entry);
    const Text upper = UpperCase(name);
    for (size_t rank = 0; rank < candidates.size() && rank <= best_rank; ++rank) {
      if (upper != candidates[rank]) continue;
      if (rank == best_rank && name >= best_name) break;
      const std::string path = folder + "/" + name;
      const std::optional<FileId> id = ExecutableFile(path);
      if (!id) break;
      best.emplace(path, *id);
      best_rank = rank;
      best_name = name;
      break;
    }
  });
  return best;
}

std::vector<char*> Argv(const std::string& host_path, const std::vector<Text>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(host_path.c_str()));
  for (const Text& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int Wait(pid_t pid) {
  const std::optional<int> waited = WaitForChild(pid);
  if (!waited) return 1;
  const int status = *waited;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

const HeldProgram* HeldProgramFor(std::span<const HeldProgram> table,
                                  std::string_view host_path) {
  const size_t cut = host_path.find_last_of('/');
  Text name = UpperCase(Text(host_path.substr(cut == std::string_view::npos ? 0 : cut + 1)));
  if (EndsWith(name, ".COM") || EndsWith(name, ".EXE")) name.resize(name.size() - 4);
  for (const HeldProgram& program : table) {
    if (UpperCase(Text(program.name)) == name) return &program;
  }
  return nullptr;
}

ExternalPrograms::ExternalPrograms(std::string path_list, char** envp, HeldPrograms held)
    : envp_(envp), held_(held) {
  size_t start = 0;
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    if (end > start) folders_.push_back(path_list.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<std::string> ExternalPrograms::Find(const Text& word) const {
  const std::vector<Text> candidates = Candidates(word);
  if (candidates.empty()) return std::nullopt;
  for (const std::string& folder : folders_) {
    if (auto found = FindIn(folder, candidates)) {
      found_[found->first] = found->second;
      return found->first;
    }
  }
  return std::nullopt;
}

int ExternalPrograms::Run(const std::string& host_path,
                          const std::vector<Text>& arguments,
                          StandardFds fds) const {
  SpawnOptions options;
  options.fds[0] = fds.in;
  options.fds[1] = fds.out;
  options.fds[2] = fds.err;
  std::vector<char*> argv = Argv(host_path, arguments);

  pid_t pid;
  const int rc = SpawnProgram(&pid, host_path.c_str(), argv.data(), envp_, options);
  if (rc != 0) ThrowErrno(rc, HostOp::kSpawn);
  return Wait(pid);
}

void ExternalPrograms::Replace(const std::string& host_path, const std::vector<Text>& arguments,
                               StandardFds fds) const {
  std::vector<char*> argv = Argv(host_path, arguments);
  const int wanted[3] = {fds.in, fds.out, fds.err};
  for (int target = 0; target < 3; ++target) {
    if (wanted[target] != target && ::dup2(wanted[target], target) < 0) {
      ThrowErrno(errno, HostOp::kSpawn);
    }
  }
  if (const HeldProgram* held = HeldAt(host_path)) {
    // What exec would give it: the same file, arguments, environment and
    // descriptors, without a second start of the C library, which costs
    // more than most lines do. It starts as this process did, so it is
    // given what that start made: signals as they are, the DOS file system.
    std::exit(held->entry(static_cast<int>(argv.size() - 1), argv.data(), held_.fs));
  }
  RestoreSignalsIgnoredForOwnWrites();
  ::execve(host_path.c_str(), argv.data(), envp_);
  ThrowErrno(errno, HostOp::kSpawn);
}

const HeldProgram* ExternalPrograms::HeldAt(const std::string& host_path) const {
  const HeldProgram* held = HeldProgramFor(held_.table, host_path);
  // Inside, the program sees this process's environment, so that must be
  // the one it is to get.
  if (held == nullptr || held_.self == nullptr || envp_ != environ) return nullptr;
  // The file as the lookup found it: nothing this process does between
  // finding a program and running it puts another file at its name (a
  // redirection opens an existing file as it is), and another process
  // could as well replace it after a second look. A path not found by the
  // lookup is looked at.
  std::optional<FileId> id;
  if (const auto found = found_.find(host_path); found != found_.end()) {
    id = found->second;
  } else if (struct stat st; ::stat(host_path.c_str(), &st) == 0) {
    id = FileId{st.st_dev, st.st_ino};
  }
  const std::optional<FileId> self = held_.self();
  return id && self && *id == *self ? held : nullptr;
}

}  // namespace kavrin
