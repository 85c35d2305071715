#include "image/mtools_volume.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "dos/fd.h"
#include "dos/startup.h"
#include "image/image_error.h"

extern char** environ;

namespace kavrin {
namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Our environment, and no check of the image's size against a geometry:
// images made for emulators seldom match a floppy's.
std::vector<std::string> MtoolsEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "MTOOLS_SKIP_CHECK=", 18) != 0) env.emplace_back(*e);
  env.emplace_back("MTOOLS_SKIP_CHECK=1");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string MtoolsPath(const std::string& dos_path) {
  std::string path = "::" + dos_path;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::vector<FatEntry> ParseMdirListing(const std::string& listing) {
  std::vector<FatEntry> entries;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line[12] != ' ') continue;
    const std::string base = Trimmed(line.substr(0, 8));
    const std::string extension = Trimmed(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    const std::string rest = line.substr(13);
    const bool folder = rest.rfind("<DIR>", 0) == 0;
    if (!folder && rest.find_first_of("0123456789") == std::string::npos) continue;
    entries.push_back({Upper(extension.empty() ? base : base + "." + extension), folder});
  }
  return entries;
}

MtoolsVolume::MtoolsVolume(std::string image_path, uint64_t offset, int sync_fd)
    : image_(std::move(image_path)),
      drive_(image_ + "@@" + std::to_string(offset)),
      sync_fd_(sync_fd) {}

MtoolsVolume::Outcome MtoolsVolume::Mtools(const char* program,
                                           const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {program, "-i", drive_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = MtoolsEnvironment();
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw ImageError(std::string("pipe: ") + std::strerror(errno));
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  // Errors are short; a memory file keeps them without a second pipe to drain.
  UniqueFd err(memfd_create("mtools-errors", MFD_CLOEXEC));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);
  const SpawnSignalDefaults defaults(/*sigint_too=*/true, /*own_process_group=*/true);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, defaults.get(),
                                   Pointers(argv).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw ImageError(std::string("cannot run ") + program + " (GNU mtools): " +
                     std::strerror(spawned));
  out_write = UniqueFd();
  Outcome outcome{0, "", ""};
  ReadAll(out_read.get(), outcome.out);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  lseek(err.get(), 0, SEEK_SET);
  ReadAll(err.get(), outcome.err);
  while (!outcome.err.empty() && outcome.err.back() == '\n') outcome.err.pop_back();
  return outcome;
}

std::string MtoolsVolume::MustRun(const char* program, const std::vector<std::string>& args,
                                  const std::string& what, const std::string& path) const {
  Outcome outcome = Mtools(program, args);
  if (outcome.status == 0) return std::move(outcome.out);
  throw ImageError("cannot " + what + " " + path + " in " + image_ + " (" + program + ": " +
                   (outcome.err.empty() ? "exit code " + std::to_string(outcome.status)
                                        : outcome.err) +
                   ")");
}

std::optional<std::vector<FatEntry>> MtoolsVolume::List(const std::string& folder) const {
  const Outcome outcome = Mtools("mdir", {"-a", MtoolsPath(folder)});
  if (outcome.status != 0) return std::nullopt;
  // A file's path lists the file under its folder's heading.
  std::string heading = MtoolsPath(folder);
  if (heading.size() > 3 && heading.back() == '/') heading.pop_back();
  if (Upper(outcome.out).find("DIRECTORY FOR " + Upper(heading) + "\n") == std::string::npos)
    return std::nullopt;
  return ParseMdirListing(outcome.out);
}

std::vector<std::string> MtoolsVolume::ReadOnly(const std::vector<std::string>& files) const {
  std::vector<std::string> read_only;
  if (files.empty()) return read_only;
  std::vector<std::string> args;
  for (const std::string& f : files) args.push_back(MtoolsPath(f));
  std::istringstream lines(MustRun("mattrib", args, "read the attributes of", files.front()));
  // One line a file, in the order asked: the attribute letters, then the name.
  size_t i = 0;
  for (std::string line; std::getline(lines, line) && i < files.size(); ++i) {
    const size_t name = line.find("::");
    if (name != std::string::npos && line.substr(0, name).find('R') != std::string::npos)
      read_only.push_back(files[i]);
  }
  return read_only;
}

void MtoolsVolume::CopyOut(const std::vector<std::string>& files,
                           const std::string& host_folder) const {
  if (files.empty()) return;
  std::vector<std::string> args = {"-n", "-m"};
  for (const std::string& f : files) args.push_back(MtoolsPath(f));
  args.push_back(host_folder + "/");
  MustRun("mcopy", args, "copy out", files.front());
}

std::string MtoolsVolume::Read(const std::string& file) const {
  return MustRun("mcopy", {MtoolsPath(file), "-"}, "read", file);
}

void MtoolsVolume::CopyIn(const std::string& host_file, const std::string& file) {
  MustRun("mcopy", {"-D", "o", "-m", host_file, MtoolsPath(file)}, "write", file);
}

void MtoolsVolume::Remove(const std::string& file) {
  MustRun("mdel", {MtoolsPath(file)}, "remove", file);
}

void MtoolsVolume::Rename(const std::string& file, const std::string& new_name) {
  MustRun("mren", {"-D", "o", MtoolsPath(file), new_name}, "rename", file);
}

void MtoolsVolume::Sync() {
  if (fsync(sync_fd_) != 0 && errno != EINVAL)
    throw ImageError("cannot sync " + image_ + ": " + std::strerror(errno));
}

}  // namespace kavrin
