#include "archive/comment_writer.h"

#include "archive/end_record.h"
#include "archive/zip_reader.h"
#include "dos/file_error.h"

namespace kavrin {

Text CommentFromInput(std::string_view input) {
  const size_t end = input.find_last_not_of(" \t\r\n");
  return Text(end == std::string_view::npos ? std::string_view() : input.substr(0, end + 1));
}

void SetArchiveComment(const std::string& host_path, const Text& message_name,
                       std::string_view comment, const StepHook& hook) {
  if (comment.size() > kMaxCommentLength) {
    throw FileError("commenting", message_name, "comment longer than 65535 bytes");
  }
  ArchiveFile file(host_path, message_name, ArchiveFile::Access::kUpdate);
  const ZipReader reader(file.fd(), message_name, ZipReader::Directory::kWalked);
  file.ReplaceTail(reader.directory_start(), reader.end_record_at(),
                   EndRecordWithComment(reader.end_record(), comment), hook);
}

}  // namespace kavrin
