#include "kvcmd/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/host_open.h"

namespace kavrin {

void WriteLine(Output& output, std::string_view line) {
  output.Write(line);
  output.Write(kCrLf);
}

void FdOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OutputError(DosCodeFromErrno(errno, HostOp::kWrite));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostInput::HostInput(const std::string& host_path, bool text_mode)
    : text_mode_(text_mode) {
  fd_ = UniqueFd(OpenPlainFile(host_path, O_RDONLY, HostOp::kOpenRead));
}

std::string_view HostInput::Read() {
  if (done_) return {};
  ssize_t n;
  do {
    n = ::read(fd_.get(), buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowErrno(errno, HostOp::kRead);
  std::string_view chunk(buffer_, static_cast<size_t>(n));
  if (n == 0) done_ = true;
  if (text_mode_) {
    const size_t mark = chunk.find(kCtrlZ);
    if (mark != std::string_view::npos) {
      chunk = chunk.substr(0, mark);
      done_ = true;  // the rest of the file is not text
    }
  }
  return chunk;
}

}  // namespace kavrin
