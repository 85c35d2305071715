#include "archive/zip_reader.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "archive/compression_methods.h"
#include "archive/end_record.h"
#include "archive/file_io.h"
#include "archive/member_decoder.h"
#include "archive/member_names.h"
#include "archive/whole_inflate.h"
#include "dos/file_error.h"

namespace kavrin {
namespace {

constexpr size_t kReadPiece = 1 << 16;
constexpr uint64_t kFirstLook = 1 << 13;

// Deflated members whose stored bytes fit the one piece the stream would
// read and whose data is no longer are decoded whole (InflateWhole). Every
// picture a rotation takes is smaller (at most 47,608 bytes), and both
// buffers together hold no more than the stream's own (its read piece,
// zlib's 32 KB window and its 64 KB output piece). Larger members stream,
// so that what is held never grows with a member.
constexpr uint64_t kWholeLimit = kReadPiece;

bool DecodedWhole(const CentralEntry& entry) {
  return entry.method == method::kDeflated && entry.compressed_size > 0 &&
         entry.compressed_size <= kReadPiece && entry.size <= kWholeLimit;
}

// The fields as stored, as Info-ZIP shows them: a damaged date stays
// damaged rather than being moved to another day.
std::tm DosTime(uint16_t date, uint16_t time) {
  std::tm t{};
  t.tm_year = 80 + (date >> 9);
  t.tm_mon = ((date >> 5) & 0x0F) - 1;
  t.tm_mday = date & 0x1F;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  return t;
}

}  // namespace

ZipReader::ZipReader(int fd, const Text& message_name, Directory directory)
    : message_name_(message_name), fd_(fd), mode_(directory) {
  ReadDirectory();
}

// A walked directory is read again on each pass: the lock keeps our other
// tools from changing it meanwhile.
ZipReader::ZipReader(const std::string& host_path, const Text& message_name, Directory directory)
    : message_name_(message_name),
      file_(std::make_unique<ArchiveFile>(host_path, message_name, ArchiveFile::Access::kRead)),
      fd_(file_->fd()),
      mode_(directory) {
  ReadDirectory();
  if (mode_ == Directory::kHeld) file_->Unlock();
}

// Most archives end in a short comment: the last kFirstLook bytes hold
// the end record and, for a few hundred members, the whole directory, so
// one read finds both. Only when no record there leads to a directory is
// the whole stretch a comment can take read. The records are tried
// nearest the end first either way, so the same one wins.
void ZipReader::ReadDirectory() {
  Naming("reading", message_name_, [&] {
    struct stat st;
    if (fstat(fd_, &st) != 0) ThrowErrno(errno, HostOp::kRead);
    const auto file_size = static_cast<uint64_t>(st.st_size);
    uint64_t tried_from = file_size;  // records from here on led nowhere
    for (const uint64_t look : {kFirstLook, uint64_t{kEndSearchLength}}) {
      const uint64_t tail_length = std::min<uint64_t>(file_size, look);
      const uint64_t tail_at = file_size - tail_length;
      if (tail_at >= tried_from) continue;
      const std::string tail = ReadAt(fd_, tail_length, tail_at);
      // The record nearest the end that leads to a directory wins; a
      // comment may itself hold the record's signature.
      for (const size_t at : EndRecordCandidates(tail)) {
        if (tail_at + at >= tried_from) continue;
        if (ReadFrom(tail_at + at, std::string_view(tail).substr(at), file_size, tail, tail_at)) {
          return;
        }
      }
      tried_from = tail_at;
    }
    throw FileError("reading", message_name_, "not a ZIP archive, or its directory is damaged");
  });
}

bool ZipReader::ReadFrom(uint64_t at, std::string_view record_and_rest, uint64_t file_size,
                         std::string_view tail, uint64_t tail_at) {
  std::optional<EndRecord> record = ParseEndRecord(record_and_rest);
  if (!record) return false;
  uint64_t directory_end = at;
  if (record->needs_zip64 && at >= kZip64LocatorSize + kZip64EndRecordSize) {
    const uint64_t locator_at = at - kZip64LocatorSize;
    const std::optional<uint64_t> declared =
        Zip64EndRecordOffset(ReadAt(fd_, kZip64LocatorSize, locator_at));
    if (declared) {
      // Found where it is, just in front of its locator, whatever a stub
      // did to the offset declared for it.
      directory_end = locator_at - kZip64EndRecordSize;
      if (!ApplyZip64EndRecord(ReadAt(fd_, kZip64EndRecordSize, directory_end), *record)) {
        return false;
      }
    }
  }
  if (record->directory_size > directory_end || directory_end > file_size) return false;
  const uint64_t start = directory_end - record->directory_size;
  if (record->directory_offset > start) return false;
  std::string directory =
      start >= tail_at ? std::string(tail.substr(start - tail_at, record->directory_size))
      : mode_ == Directory::kHeld ? ReadAt(fd_, record->directory_size, start)
                                  : std::string();
  directory_start_ = start;
  directory_size_ = record->directory_size;
  if (mode_ == Directory::kHeld) {
    std::optional<std::vector<size_t>> offsets = IndexCentralDirectory(directory, record->entries);
    if (!offsets) return false;
    directory_ = std::move(directory);
    offsets_ = std::move(*offsets);
  } else {
    // A directory inside the tail already read is the first window.
    window_ = std::move(directory);
    window_at_ = 0;
    if (!CheckWalked(record->entries)) return false;
  }
  count_ = record->entries;
  front_bytes_ = start - record->directory_offset;
  end_record_at_ = at;
  end_record_ = record_and_rest.substr(0, kEndRecordSize);
  comment_ = Text(record_and_rest.substr(kEndRecordSize, record->comment_length));
  return true;
}

// Every entry is checked, and where each kStride-th starts is kept; nothing
// else stays but the last window.
bool ZipReader::CheckWalked(uint64_t count) {
  if (count > directory_size_ / kCentralHeaderSize) return false;
  strides_.clear();
  strides_.reserve(count / kStride + 1);
  uint64_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (i % kStride == 0) strides_.push_back(at);
    const std::optional<std::string_view> bytes = WalkedEntry(at);
    if (!bytes || !CentralEntryLength(*bytes)) return false;
    at += bytes->size();
  }
  cursor_index_ = 0;
  cursor_at_ = 0;
  return true;
}

std::string_view ZipReader::Window(uint64_t at, size_t length) const {
  const uint64_t end = std::min<uint64_t>(directory_size_, at + length);
  if (at < window_at_ || end > window_at_ + window_.size()) {
    const auto size = static_cast<size_t>(
        std::min<uint64_t>(directory_size_ - at, std::max<size_t>(length, kReadPiece)));
    window_.resize(size);
    ReadAt(fd_, window_.data(), size, directory_start_ + at);
    window_at_ = at;
  }
  return std::string_view(window_).substr(static_cast<size_t>(at - window_at_));
}

std::optional<std::string_view> ZipReader::WalkedEntry(uint64_t at) const {
  std::string_view bytes = Window(at, kCentralHeaderSize);
  if (bytes.size() < kCentralHeaderSize) return std::nullopt;
  const size_t length = DeclaredCentralEntryLength(bytes);
  if (bytes.size() < length) bytes = Window(at, length);
  if (bytes.size() < length) return std::nullopt;
  return bytes.substr(0, length);
}

// A pass in archive order moves on one entry at a time; a jump starts from
// the nearest kept place. Every entry was checked at opening, and only a
// program that ignores the lock can have changed one since: an entry is
// then read again only as far as the lengths it declares, which keeps its
// fields within its bytes.
std::string_view ZipReader::EntryBytes(uint64_t index) const {
  if (mode_ == Directory::kHeld) return std::string_view(directory_).substr(offsets_[index]);
  if (index < cursor_index_ || index / kStride > cursor_index_ / kStride) {
    cursor_index_ = index / kStride * kStride;
    cursor_at_ = strides_[index / kStride];
  }
  for (;;) {
    const std::optional<std::string_view> bytes = WalkedEntry(cursor_at_);
    if (!bytes) throw FileError("reading", message_name_, "the directory changed while it was read");
    if (cursor_index_ == index) return *bytes;
    cursor_at_ += bytes->size();
    ++cursor_index_;
  }
}

uint64_t ZipReader::LocalHeaderAt(uint64_t index) const {
  return entry(index).local_offset + front_bytes_;
}

StoredMember ZipReader::Stored(uint64_t index) const {
  const std::string_view bytes = EntryBytes(index);
  const CentralEntry e = CentralFieldsAt(bytes, 0);
  StoredMember m;
  m.fields.size = e.size;
  m.fields.compressed_size = e.compressed_size;
  m.fields.method = e.method;
  m.fields.crc = e.crc;
  m.fields.modified = DosTime(e.dos_date, e.dos_time);
  m.name = {CentralNameAt(bytes, 0), (e.flags & kFlagUtf8) != 0};
  return m;
}

MemberEntry ZipReader::Member(uint64_t index) const {
  StoredMember m = Stored(index);
  m.fields.name = ShownName(m.name.bytes, m.name.utf8);
  return m.fields;
}

std::vector<MemberEntry> ZipReader::Members() const {
  std::vector<MemberEntry> members;
  members.reserve(count_);
  for (uint64_t i = 0; i < count_; ++i) members.push_back(Member(i));
  return members;
}

std::vector<MemberName> ZipReader::MemberNames() const {
  std::vector<MemberEntry> entries = Members();
  const std::vector<Text> dos = DosNamesOf(entries);
  std::vector<MemberName> members;
  members.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    members.push_back(
        {Text(CentralNameAt(EntryBytes(i), 0)), std::move(entries[i].name), dos[i]});
  }
  return members;
}

std::vector<FoundMember> ZipReader::FindMembers(const Text& request) const {
  return kavrin::FindMembers(
      count_,
      [&](size_t i) {
        const std::string_view bytes = EntryBytes(i);
        return StoredName{CentralNameAt(bytes, 0), (CentralFlagsAt(bytes, 0) & kFlagUtf8) != 0};
      },
      request);
}

// Where the member's stored bytes start, once its local header has been
// found where the directory says and agrees with it; the bytes must end
// before the directory begins.
uint64_t ZipReader::DataStart(const CentralEntry& entry, const Text& name) const {
  const uint64_t at = entry.local_offset + front_bytes_;
  const auto header = at + kLocalHeaderSize <= directory_start_
                          ? ParseLocalHeader(ReadAt(fd_, kLocalHeaderSize, at))
                          : std::nullopt;
  if (!header) throw FileError("extracting", name, "no local header where the directory says");
  const std::string local_name = ReadAt(fd_, header->name_length, at + kLocalHeaderSize);
  const std::string mismatch = LocalHeaderMismatch(*header, local_name, entry);
  if (!mismatch.empty()) throw FileError("extracting", name, mismatch);
  const uint64_t data = at + kLocalHeaderSize + header->name_length + header->extra_length;
  if (data > directory_start_ || entry.compressed_size > directory_start_ - data) {
    throw FileError("extracting", name, "member data runs into the directory");
  }
  return data;
}

// A member decoded whole is handed over only once it is known good; when
// it is not, the stream starts on the very bytes read for it, which are its
// first and only piece, so that every message and every piece handed over
// before one are what the stream alone gives.
void ZipReader::ReadMember(uint64_t index, const Text& name,
                           const std::function<void(const char*, size_t)>& sink) const {
  const CentralEntry entry = this->entry(index);
  if (entry.flags & kFlagEncrypted) {
    throw FileError("extracting", name, "encrypted members are not supported");
  }
  const bool whole = DecodedWhole(entry);
  std::unique_ptr<MemberDecoder> decoder = whole ? nullptr : DecoderFor(entry);
  if (!whole && !decoder) throw FileError("extracting", name, "compression method not supported");
  const uint64_t data = Naming("reading", name, [&] { return DataStart(entry, name); });
  uint64_t total = 0;
  uLong crc = crc32(0, nullptr, 0);
  const DataSink checked = [&](std::string_view piece) {
    if (piece.size() > entry.size - total) {
      throw FileError("extracting", name, "member is longer than recorded; stopped there");
    }
    total += piece.size();
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    sink(piece.data(), piece.size());
  };
  // Filled by each read before it is used.
  const std::unique_ptr<char[]> buffer(
      new char[std::min<uint64_t>(kReadPiece, entry.compressed_size)]);
  for (uint64_t done = 0; done < entry.compressed_size && !(decoder && decoder->Finished());) {
    const size_t length = std::min<uint64_t>(kReadPiece, entry.compressed_size - done);
    Naming("reading", name, [&] { ReadAt(fd_, buffer.get(), length, data + done); });
    const std::string_view stored(buffer.get(), length);
    if (!decoder) {
      if (const std::unique_ptr<char[]> bytes = InflateWhole(stored, entry.size, entry.crc)) {
        if (entry.size > 0) sink(bytes.get(), entry.size);
        return;
      }
      decoder = DecoderFor(entry);
    }
    try {
      decoder->Feed(stored, checked);
    } catch (const DamagedStream& e) {
      throw FileError("extracting", name, e.what());
    }
    done += length;
  }
  if (!decoder->Finished()) throw FileError("extracting", name, "compressed data ends too soon");
  if (total != entry.size) throw FileError("extracting", name, "member is shorter than recorded");
  if (crc != entry.crc) throw FileError("extracting", name, "CRC error");
}

std::string ZipReader::MemberStart(uint64_t index, const Text& name, size_t count) const {
  struct Enough {};
  std::string bytes;
  try {
    ReadMember(index, name, [&](const char* data, size_t size) {
      bytes.append(data, std::min(size, count - bytes.size()));
      if (bytes.size() == count) throw Enough{};
    });
  } catch (const Enough&) {
  }
  return bytes;
}

std::string ZipReader::MemberBytes(uint64_t index, const Text& name) const {
  std::string bytes;
  ReadMember(index, name, [&](const char* data, size_t size) { bytes.append(data, size); });
  return bytes;
}

}  // namespace kavrin
