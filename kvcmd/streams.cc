#include "kvcmd/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/host_open.h"

namespace kavrin {

// One write: a line reaches a pipe or a file whole, with one call.
void WriteLine(Output& output, std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + kCrLf.size());
  whole.append(line).append(kCrLf);
  output.Write(whole);
}

void FdOutput::Write(std::string_view bytes) {
  const int err = WriteAll(fd_, bytes.data(), bytes.size());
  if (err != 0) throw OutputError(DosCodeFromErrno(err, HostOp::kWrite), err);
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
