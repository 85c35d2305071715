/*
 * Runs GNU mtools programs as child processes on the FAT volume that starts at an offset in an
 * image file, and turns what they print into results or an ImageError. Commands pass through
 * Start, which spawns the child with its output going to memory files, and Finish, which reaps it
 * and reads them back. Reading several paths tolerates ones mtools reports as not found,
 * recognised from its error text; the changing commands throw on a nonzero status. Output is
 * matched to the request by position, so the order of arguments matters. Nothing is forced to disk
 * until Sync is called.
 */
#include "image/mtools_volume.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "dos/fd.h"
#include "dos/spawn.h"
#include "dos/text.h"
#include "dos/startup.h"
#include "image/image_error.h"

extern char** environ;

namespace kavrin {
namespace {

// Cuts the padding of a fixed-width 8.3 field: "WIN     " gives "WIN", and a field of spaces gives
// "".
std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Our environment, and no check of the image's size against a geometry:
// images made for emulators seldom match a floppy's.
std::vector<std::string> MtoolsEnvironment() {
  std::vector<std::string> env;
  // An inherited setting is dropped, so the one added below is the only one the child sees; 18 is
  // the length of the name with its equals sign.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "MTOOLS_SKIP_CHECK=", 18) != 0) env.emplace_back(*e);
  env.emplace_back("MTOOLS_SKIP_CHECK=1");
  return env;
}

// The pointers lead into the strings' own buffers: the strings must outlive the call that uses
// them and stay unchanged. The closing null is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// \WINDOWS\WIN.COM becomes ::/WINDOWS/WIN.COM, where "::" means the image given with -i.
std::string MtoolsPath(const std::string& dos_path) {
  std::string path = "::" + dos_path;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The way back from MtoolsPath. A trailing separator is dropped except for the root, so
// ::/WINDOWS/ gives \WINDOWS, while both "::" and "::/" give \.
std::string DosPathOf(const std::string& mtools_path) {
  std::string path = mtools_path.rfind("::", 0) == 0 ? mtools_path.substr(2) : mtools_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path.empty() ? "\\" : path;
}

// Takes the path between the quotes of lines such as: File "::/WINDOWS/X.COM" not found, which
// gives \WINDOWS\X.COM. Other error lines are passed over. Results are in upper case, so callers
// must compare in upper case too.
std::set<std::string> NotFound(const std::string& errors) {
  std::set<std::string> paths;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("\"::");
    const size_t close = line.rfind("\" not found");
    if (open != std::string::npos && close != std::string::npos && close > open)
      paths.insert(UpperCase(DosPathOf(line.substr(open + 1, close - open - 1))));
  }
  return paths;
}

namespace {

// The paths asked for that the errors of an mtools command say were not found.
std::set<std::string> Missing(const std::vector<std::string>& asked, const std::string& errors) {
  // Matching ignores case, but the result keeps the caller's spelling, because the callers look
  // their own strings up in it.
  const std::set<std::string> not_found = NotFound(errors);
  std::set<std::string> missing;
  for (const std::string& path : asked)
    if (not_found.count(UpperCase(path))) missing.insert(path);
  return missing;
}

}  // namespace

// Headings are paired with folders by position, not by the name they print, so folders must be in
// the order mdir was given. With folders A, B, C and B missing, the second heading is for C. A
// missing folder gets no entry in the result; a folder listed without files gets an empty set.
FolderFiles ParseMdirListing(const std::string& listing, const std::vector<std::string>& folders,
                             const std::set<std::string>& missing) {
  FolderFiles files;
  size_t next = 0;  // the folder the next heading is for
  std::set<std::string>* current = nullptr;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Directory for ", 0) == 0) {
      while (next < folders.size() && missing.count(folders[next])) ++next;
      // Indexing the map creates the entry even if no file follows. A heading beyond the last
      // folder clears current, so its lines are ignored.
      current = next < folders.size() ? &files[folders[next++]] : nullptr;
      continue;
    }
    // A file line has the name in columns 0 to 7, a space, the extension in columns 9 to 11 and a
    // space. The length test comes before the fixed columns are read, and makes the substr(13)
    // below valid.
    if (current == nullptr || line.size() < 13 || line[0] == ' ' || line[8] != ' ' ||
        line[12] != ' ')
      continue;
    const std::string base = Trimmed(line.substr(0, 8));
    const std::string extension = Trimmed(line.substr(9, 3));
    const std::string rest = line.substr(13);
    if (base == "." || base == ".." || rest.rfind("<DIR>", 0) == 0 ||
        rest.find_first_of("0123456789") == std::string::npos)
      continue;
    current->insert(UpperCase(extension.empty() ? base : base + "." + extension));
  }
  return files;
}

// The name@@offset form tells mtools at which byte of the image the volume starts.
MtoolsVolume::MtoolsVolume(std::string image_path, uint64_t offset, int sync_fd)
    : image_(std::move(image_path)),
      drive_(image_ + "@@" + std::to_string(offset)),
      sync_fd_(sync_fd) {}

// Looked up in PATH once for all the run's commands of that program.
const std::string& MtoolsVolume::ProgramPath(const char* program) const {
  // A reference into the cache: the assignments in the return statements below both store the path
  // and return it. A program that is not found is stored under its bare name, so it is not
  // searched for again.
  std::string& path = programs_[program];
  if (!path.empty()) return path;
  const char* search = getenv("PATH");
  std::istringstream folders(search ? search : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry in PATH means the current directory.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return path = candidate;
  }
  return path = program;  // posix_spawn then says it is not found
}

// Returns while the child still runs. Each Running must be given to Finish, which reaps the child
// and collects its output.
MtoolsVolume::Running MtoolsVolume::Start(const char* program,
                                          const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {program, "-i", drive_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = MtoolsEnvironment();
  // Memory files keep what it prints: no pipe to drain while another
  // command runs beside it.
  Running running{0, UniqueFd(memfd_create("mtools-output", MFD_CLOEXEC)),
                  UniqueFd(memfd_create("mtools-errors", MFD_CLOEXEC))};
  if (!running.out || !running.err)
    throw ImageError(std::string("memfd_create: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A command that reads its standard input meets end of file instead of waiting on our terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicates on descriptors 1 and 2 lose the close-on-exec flag and reach the program, while
  // the originals close themselves.
  posix_spawn_file_actions_adddup2(&actions, running.out.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, running.err.get(), STDERR_FILENO);
  const SpawnSignalDefaults defaults(/*sigint_too=*/true, /*own_process_group=*/true);
  // posix_spawn returns the error number instead of setting errno, hence strerror(spawned) below.
  // The temporary pointer lists live until the call is over.
  const int spawned = posix_spawn(&running.pid, ProgramPath(program).c_str(), &actions,
                                  defaults.get(), Pointers(argv).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw ImageError(std::string("cannot run ") + program + " (GNU mtools): " +
                     std::strerror(spawned));
  return running;
}

MtoolsVolume::Outcome MtoolsVolume::Finish(Running& running) const {
  const int status = WaitForChild(running.pid).value_or(0);
  // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137, which
  // callers treat as any other failure.
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ""};
  // The child wrote through a duplicate that shares this file offset, so it stands at the end of
  // the output; without the rewind nothing would be read.
  lseek(running.out.get(), 0, SEEK_SET);
  ReadAll(running.out.get(), outcome.out);
  lseek(running.err.get(), 0, SEEK_SET);
  ReadAll(running.err.get(), outcome.err);
  while (!outcome.err.empty() && outcome.err.back() == '\n') outcome.err.pop_back();
  return outcome;
}

MtoolsVolume::Outcome MtoolsVolume::Mtools(const char* program,
                                           const std::vector<std::string>& args) const {
  Running running = Start(program, args);
  return Finish(running);
}

std::string MtoolsVolume::MustRun(const char* program, const std::vector<std::string>& args,
                                  const std::string& what, const std::string& path) const {
  return Fail(program, Mtools(program, args), what, path);
}

// Also handles success: status 0 gives back what the program printed, and any other status throws.
// The exit code stands in for the error text when the program printed none.
std::string MtoolsVolume::Fail(const char* program, Outcome outcome, const std::string& what,
                               const std::string& path) const {
  if (outcome.status == 0) return std::move(outcome.out);
  throw ImageError("cannot " + what + " " + path + " in " + image_ + " (" + program + ": " +
                   (outcome.err.empty() ? "exit code " + std::to_string(outcome.status)
                                        : outcome.err) +
                   ")");
}

// Folders that do not exist are left out of the result rather than being an error. The list must
// not be empty, since the error message names its first folder. The -a option includes hidden
// files.
FolderFiles MtoolsVolume::List(const std::vector<std::string>& folders) const {
  std::vector<std::string> args = {"-a"};
  for (const std::string& f : folders) args.push_back(MtoolsPath(f));
  const Outcome outcome = Mtools("mdir", args);
  const std::set<std::string> missing = Missing(folders, outcome.err);
  if (outcome.status != 0 && missing.empty())
    throw ImageError("cannot list " + folders.front() + " in " + image_ + " (mdir: " + outcome.err + ")");
  return ParseMdirListing(outcome.out, folders, missing);
}

namespace {

std::vector<std::string> MtoolsPaths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& f : files) paths.push_back(MtoolsPath(f));
  return paths;
}

}  // namespace

// The root's wildcard must stay last: Looked takes the lines after those of the files found to be
// the root's entries.
std::vector<std::string> MtoolsVolume::LookArguments(const std::vector<std::string>& files) {
  std::vector<std::string> args = MtoolsPaths(files);
  args.push_back("::/*");
  return args;
}

FatVolume::Attributes MtoolsVolume::Looked(const std::vector<std::string>& files,
                                           const Outcome& outcome) const {
  Attributes attributes;
  attributes.missing = Missing(files, outcome.err);
  if (outcome.status != 0 && attributes.missing.empty())
    throw ImageError("cannot read the attributes of " + (files.empty() ? "\\" : files.front()) +
                     " in " + image_ + " (mattrib: " + outcome.err + ")");
  // One line a file found, in the order asked, then the root's entries:
  // the attribute letters, then the path.
  std::vector<std::string> found;
  for (const std::string& f : files)
    if (!attributes.missing.count(f)) found.push_back(f);
  std::istringstream lines(outcome.out);
  size_t i = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t path = line.find("::");
    if (path == std::string::npos) continue;
    if (i < found.size()) {
      // Only the text before the path is searched, so an R in a file name does not count as the
      // read-only attribute.
      if (line.substr(0, path).find('R') != std::string::npos) attributes.read_only.push_back(found[i]);
    } else {
      attributes.root.insert(UpperCase(NameOf(DosPathOf(line.substr(path)))));
    }
    // Lines without a path were skipped above and are not counted, which keeps the pairing with
    // found in step.
    ++i;
  }
  return attributes;
}

FatVolume::Attributes MtoolsVolume::Look(const std::vector<std::string>& files) const {
  return Looked(files, Mtools("mattrib", LookArguments(files)));
}

std::vector<std::string> MtoolsVolume::CopyOutArguments(const std::vector<std::string>& files,
                                                        const std::string& host_folder) {
  // -n overwrites host files without asking, and -m keeps the modification times.
  std::vector<std::string> args = {"-n", "-m"};
  for (const std::string& f : files) args.push_back(MtoolsPath(f));
  args.push_back(host_folder + "/");
  return args;
}

std::set<std::string> MtoolsVolume::CopiedOut(const std::vector<std::string>& files,
                                              const Outcome& outcome) const {
  const std::set<std::string> missing = Missing(files, outcome.err);
  if (outcome.status != 0 && missing.empty())
    throw ImageError("cannot copy out " + files.front() + " from " + image_ + " (mcopy: " +
                     outcome.err + ")");
  return missing;
}

std::set<std::string> MtoolsVolume::CopyOut(const std::vector<std::string>& files,
                                            const std::string& host_folder) const {
  return CopiedOut(files, Mtools("mcopy", CopyOutArguments(files, host_folder)));
}

// Both only read the image: they run side by side.
FatVolume::Attributes MtoolsVolume::CopyOutAndLook(const std::vector<std::string>& files,
                                                   const std::string& host_folder,
                                                   const std::vector<std::string>& look) const {
  Running copy = Start("mcopy", CopyOutArguments(files, host_folder));
  std::optional<Running> attrib;
  try {
    attrib.emplace(Start("mattrib", LookArguments(look)));
  } catch (const ImageError&) {
    // The copy is already running and must be reaped before the exception leaves.
    Finish(copy);
    throw;
  }
  // Both children are reaped before either result is checked, because the checks can throw and
  // would leave the other one unwaited for.
  const Outcome copied = Finish(copy);
  const Outcome looked = Finish(*attrib);
  // Called for its error check only; which files were missing from the copy is not passed on.
  CopiedOut(files, copied);
  return Looked(look, looked);
}

// Unlike CopyOut, a missing file is an error here.
void MtoolsVolume::CopyOutAs(const std::string& file, const std::string& host_path) const {
  MustRun("mcopy", {"-n", "-m", MtoolsPath(file), host_path}, "copy out", file);
}

// The target "-" makes mcopy print the file, so its bytes arrive as the command's output.
std::string MtoolsVolume::Read(const std::string& file) const {
  return MustRun("mcopy", {MtoolsPath(file), "-"}, "read", file);
}

// One mcopy writes the whole list, and -D o makes it overwrite on a name clash instead of asking.
// An error message names only the first file, whichever one failed.
void MtoolsVolume::CopyIn(const std::vector<std::string>& host_files, const std::string& folder) {
  if (host_files.empty()) return;
  std::vector<std::string> args = {"-D", "o", "-m"};
  args.insert(args.end(), host_files.begin(), host_files.end());
  // The closing slash marks the target as a folder: \WINDOWS gives ::/WINDOWS/, and the root gives
  // ::/.
  args.push_back(MtoolsPath(folder == "\\" ? "\\" : folder + "\\"));
  const std::string first = host_files.front().substr(host_files.front().rfind('/') + 1);
  Running running = Start("mcopy", args);
  WriteOutMeanwhile(running);
  Fail("mcopy", Finish(running), "write", (folder == "\\" ? "" : folder) + "\\" + first);
}

// The new files are synced once mcopy is done: their bytes start on their
// way to the disk while it still writes, so that the sync waits for less.
void MtoolsVolume::WriteOutMeanwhile(const Running& running) const {
  // The descriptor becomes readable when the child exits. Polling it does not reap the child, so
  // Finish can still fetch the status. Where it cannot be opened, the early start is skipped and
  // Sync does all the writing.
  UniqueFd child(static_cast<int>(syscall(SYS_pidfd_open, running.pid, 0)));
  if (!child) return;
  pollfd done{child.get(), POLLIN, 0};
  // A result of 0 means a millisecond passed with mcopy still running; exit or a poll error ends
  // the loop. Offset 0 with length 0 covers the whole file. This only starts the writing and gives
  // no promise that data is on the disk, so Sync is still needed.
  while (poll(&done, 1, /*milliseconds=*/1) == 0)
    sync_file_range(sync_fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void MtoolsVolume::MakeFolder(const std::string& folder) {
  MustRun("mmd", {MtoolsPath(folder)}, "make the folder", folder);
}

// The list must not be empty: its first file is named in the error message.
void MtoolsVolume::Remove(const std::vector<std::string>& files) {
  MustRun("mdel", MtoolsPaths(files), "remove", files.front());
}

// An existing target is replaced without a question, which the journal's renames over old files
// depend on.
void MtoolsVolume::Move(const std::string& file, const std::string& target) {
  MustRun("mmove", {"-D", "o", MtoolsPath(file), MtoolsPath(target)}, "move", file);
}

// The image keeps its size: its data is all there is to sync.
void MtoolsVolume::Sync() {
  // fdatasync works on the file, not on the descriptor's own writes, so it covers what the mtools
  // children wrote. EINVAL means the descriptor is of a kind that cannot be synced, and is let
  // pass.
  if (fdatasync(sync_fd_) != 0 && errno != EINVAL)
    throw ImageError("cannot sync " + image_ + ": " + std::strerror(errno));
}

}  // namespace kavrin
