#include "archive/zip_reader.h"

#include <cstring>

#include "archive/member_names.h"
#include "archive/tool_error.h"

namespace kavrin {
namespace {

// libzip says which names the archive marks as UTF-8 only indirectly: asked
// to follow the archive strictly, it hands such a name back unchanged and
// converts every other one from code page 437.
bool StoredAsUtf8(zip_t* archive, uint64_t index, const char* raw) {
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  return strict != nullptr && std::strcmp(strict, raw) == 0;
}

}  // namespace

ZipReader::ZipReader(const std::string& host_path, const Text& shown_name, Check check)
    : shown_name_(shown_name) {
  int code = 0;
  const int flags = ZIP_RDONLY | (check == Check::kAll ? ZIP_CHECKCONS : 0);
  archive_ = zip_open(host_path.c_str(), flags, &code);
  if (archive_ == nullptr) throw ZipFailure("reading", shown_name_, code);
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  count_ = count < 0 ? 0 : static_cast<uint64_t>(count);
}

ZipReader::~ZipReader() { zip_discard(archive_); }

std::vector<MemberEntry> ZipReader::Members() const {
  std::vector<MemberEntry> members;
  members.reserve(count_);
  for (uint64_t i = 0; i < count_; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive_, i, ZIP_FL_ENC_RAW, &st) != 0) {
      throw ZipFailure("reading", shown_name_, zip_get_error(archive_));
    }
    MemberEntry m;
    m.size = st.size;
    m.compressed_size = st.comp_size;
    m.method = st.comp_method;
    m.crc = st.crc;
    localtime_r(&st.mtime, &m.modified);
    m.name = ShownName(st.name, StoredAsUtf8(archive_, i, st.name));
    members.push_back(std::move(m));
  }
  return members;
}

Text ZipReader::Comment() const {
  int length = 0;
  const char* comment = zip_get_archive_comment(archive_, &length, ZIP_FL_ENC_RAW);
  return comment == nullptr ? Text() : Text(comment, length);
}

bool ZipReader::has_comment() const {
  int length = 0;
  return zip_get_archive_comment(archive_, &length, ZIP_FL_ENC_RAW) != nullptr && length > 0;
}

}  // namespace kavrin
