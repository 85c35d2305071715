#pragma once
// Host file descriptors: an owner that closes its descriptor, and writing a
// whole buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavrin {

// Owns a host descriptor; -1 when empty.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writes all size bytes, again after a signal interrupts a write. 0, or the
// errno of the write that failed; the caller decides what that means.
int WriteAll(int fd, const void* data, size_t size);

// Reads from fd to its end (or until out holds at_most bytes), again after
// a signal interrupts a read, into out. 0, or the errno of the read that
// failed.
int ReadAll(int fd, std::string& out, size_t at_most = SIZE_MAX);

// Hands take each host name in a folder, "." and ".." too, as it is read.
// 0, or the errno of the open that failed; as with readdir, a read that
// fails ends the names.
int ForEachFolderEntry(const std::string& folder, const std::function<void(std::string_view)>& take);
// The same for a folder already open, read from where its descriptor
// stands (its start, when just opened).
void ForEachEntryOf(int folder_fd, const std::function<void(std::string_view)>& take);

// Syncs a folder, so that names made or removed in it last; DosError when
// that fails. File systems that cannot sync a folder are let be.
void SyncFolder(const std::string& folder);

}  // namespace kavrin
