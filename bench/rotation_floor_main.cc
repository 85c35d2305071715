// The floor under a rotation: one static process doing the same file work
// with the same crash safety (the comment's journal, its folder and the
// archive synced; WIN.COM written beside itself, synced and renamed, its
// folder synced), and, with --starts, the four more program starts a
// rotation makes, as bare re-executions of itself. Nothing is parsed
// beyond what finding one member needs, and the member is copied as it is
// stored: what a rotation costs above this is the programs' own work.
//
//   rotation_floor DRIVE [--starts]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::string ReadAll(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail(path);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

void WriteSynced(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      fsync(fd) != 0)
    Fail(path);
  close(fd);
}

void SyncFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) Fail(path);
  close(fd);
}

uint32_t Le(const char* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(p[i]);
  return value;
}

// The cheapest start there is: this program catches no signal, so the
// child of a bare vfork has nothing to reset before its exec.
void StartBare(const char* self) {
  char noop[] = "--noop";
  char* argv[] = {const_cast<char*>(self), noop, nullptr};
  const pid_t pid = vfork();
  if (pid == 0) {
    execve(self, argv, environ);
    _exit(127);
  }
  if (pid < 0) Fail("vfork");
  int status;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--noop") == 0) return 0;
  if (argc < 2) return 2;
  if (argc > 2 && std::strcmp(argv[2], "--starts") == 0)
    for (int i = 0; i < 4; ++i) StartBare("/proc/self/exe");
  const std::string drive = argv[1], rle = drive + "/WINDOWS/RLE", windows = drive + "/WINDOWS";
  const std::string zip_path = rle + "/RLE.ZIP";

  // The end record, the directory and the first member.
  const int zip = open(zip_path.c_str(), O_RDWR);
  if (zip < 0) Fail(zip_path);
  const off_t size = lseek(zip, 0, SEEK_END);
  const off_t tail_at = size > 65557 ? size - 65557 : 0;
  std::string tail(size - tail_at, '\0');
  if (pread(zip, tail.data(), tail.size(), tail_at) != static_cast<ssize_t>(tail.size()))
    Fail(zip_path);
  const size_t end = tail.rfind(std::string("PK\5\6", 4));
  if (end == std::string::npos) Fail("end record");
  const uint32_t directory_at = Le(&tail[end + 16], 4);
  char entry[46];
  if (pread(zip, entry, sizeof entry, directory_at) != 46) Fail("directory");
  const uint32_t packed = Le(entry + 20, 4), local_at = Le(entry + 42, 4);
  char local[30];
  if (pread(zip, local, sizeof local, local_at) != 30) Fail("member");
  std::string member(packed, '\0');
  if (pread(zip, member.data(), packed, local_at + 30 + Le(local + 26, 2) + Le(local + 28, 2)) !=
      static_cast<ssize_t>(packed))
    Fail("member");

  // The comment, through a journal of the old tail.
  const std::string comment = "FLOOR.RLE";
  const std::string journal = zip_path + ".KVJ";
  WriteSynced(journal, tail.substr(end));
  SyncFolder(rle);
  std::string record = tail.substr(end, 20);
  record += static_cast<char>(comment.size());
  record += '\0';
  record += comment;
  if (pwrite(zip, record.data(), record.size(), tail_at + end) !=
          static_cast<ssize_t>(record.size()) ||
      ftruncate(zip, tail_at + end + record.size()) != 0 || fsync(zip) != 0)
    Fail(zip_path);
  close(zip);
  unlink(journal.c_str());

  // The picture out and in again, WIN.COM replaced.
  const std::string picture = drive + "/FLOOR.RLE";
  const int out = open(picture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || write(out, member.data(), member.size()) != static_cast<ssize_t>(packed))
    Fail(picture);
  close(out);
  const std::string win_com = ReadAll(windows + "/SYSTEM/WIN.CNF") +
                              ReadAll(windows + "/SYSTEM/VGALOGO.LGO") + ReadAll(picture);
  WriteSynced(windows + "/WIN.COM.TMP", win_com);
  if (rename((windows + "/WIN.COM.TMP").c_str(), (windows + "/WIN.COM").c_str()) != 0)
    Fail("rename");
  SyncFolder(windows);
  unlink(picture.c_str());
  return 0;
}
