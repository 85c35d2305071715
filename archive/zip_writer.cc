#include "archive/zip_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "archive/member_names.h"
#include "dos/atomic_file.h"
#include "dos/dos_attributes.h"
#include "dos/fd.h"
#include "dos/file_error.h"
#include "dos/host_open.h"
#include "dos/shared_library.h"

namespace kavrin {

// libzip, opened here only: it brings a cryptography library with it whose
// loading costs each start of a tool more than listing a small archive
// does, and only changing members needs libzip at all.
#define KAVRIN_LIBZIP_FUNCTIONS(F) \
  F(zip_source_open) F(zip_source_error) F(zip_source_read) F(zip_source_close) \
  F(zip_error_init) F(zip_source_buffer_create) F(zip_source_free) F(zip_source_keep) \
  F(zip_open_from_source) F(zip_error_fini) F(zip_discard) F(zip_get_num_entries) \
  F(zip_get_name) F(zip_get_error) F(zip_file_add) F(zip_file_replace) \
  F(zip_set_file_compression) F(zip_source_file) F(zip_source_buffer) F(zip_delete) \
  F(zip_set_archive_comment) F(zip_file_set_comment) F(zip_close) F(zip_error_strerror)
KAVRIN_LIBRARY_TABLE(LibZip, KAVRIN_LIBZIP_FUNCTIONS);

namespace {

const LibZip& Lib(const Text& message_name) {
  const LibZip* zip = BoundTable<LibZip>(KAVRIN_LIBZIP_SONAME);
  if (zip == nullptr) throw FileError("opening", message_name, "cannot load " KAVRIN_LIBZIP_SONAME);
  return *zip;
}

// The file the archive is, a link followed to its target.
std::string ResolvedTarget(const std::string& path) {
  std::error_code ec;
  const auto target = std::filesystem::canonical(path, ec);
  return ec ? path : target.string();
}

// The archive's bytes; empty when there is no archive yet.
std::string ReadArchive(const std::string& path) {
  int fd = -1;
  try {
    fd = OpenPlainFile(path, O_RDONLY, HostOp::kOpenRead);
  } catch (const DosError& e) {
    if (e.code() == dos::kFileNotFound) return "";
    throw;
  }
  const UniqueFd owned(fd);
  std::string bytes;
  if (const int err = ReadAll(owned.get(), bytes); err != 0) ThrowErrno(err, HostOp::kRead);
  return bytes;
}

// Everything a source holds.
std::string Contents(const LibZip& zip, zip_source_t* source, const Text& message_name) {
  if (zip.zip_source_open(source) != 0) {
    throw FileError("writing", message_name, zip.zip_error_strerror(zip.zip_source_error(source)));
  }
  std::string bytes;
  char buffer[1 << 16];
  zip_int64_t n;
  while ((n = zip.zip_source_read(source, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  const bool failed = n < 0;
  zip.zip_source_close(source);
  if (failed) throw FileError("writing", message_name, zip.zip_error_strerror(zip.zip_source_error(source)));
  return bytes;
}

}  // namespace

// libzip works on a copy in memory and writes its new archive there; the
// file itself is then replaced through AtomicFile, like every other file
// the tools replace: whole or not at all, synced, with its owner, group
// and mode, and never while a signal could cut the rename short.
ZipWriter::ZipWriter(const std::string& host_path, const Text& message_name)
    : zip_(Lib(message_name)), target_(ResolvedTarget(host_path)), message_name_(message_name) {
  const std::string original = Naming("writing", message_name_, [&] {
    RefuseReadOnly(target_);
    return ReadArchive(target_);
  });
  // The source owns its buffer: on writing, libzip frees the old one.
  void* copy = original.empty() ? nullptr : std::malloc(original.size());
  if (copy != nullptr) std::memcpy(copy, original.data(), original.size());
  if (copy == nullptr && !original.empty()) throw std::bad_alloc();
  zip_error_t error;
  zip_.zip_error_init(&error);
  source_ = zip_.zip_source_buffer_create(copy, original.size(), 1, &error);
  if (source_ == nullptr) std::free(copy);
  if (source_ != nullptr) {
    zip_.zip_source_keep(source_);  // it holds the new archive after zip_close
    archive_ = zip_.zip_open_from_source(source_, ZIP_CREATE, &error);
  }
  if (archive_ == nullptr) {
    const FileError failure("opening", message_name_, zip_.zip_error_strerror(&error));
    zip_.zip_error_fini(&error);
    throw failure;
  }
  zip_.zip_error_fini(&error);
}

FileError ZipWriter::Failure(std::string_view operation, std::string_view file) const {
  return FileError(operation, file, zip_.zip_error_strerror(zip_.zip_get_error(archive_)));
}

ZipWriter::~ZipWriter() {
  if (archive_ != nullptr) zip_.zip_discard(archive_);
  if (source_ != nullptr) zip_.zip_source_free(source_);
}

zip_int64_t ZipWriter::Find(const Text& dos_name) const {
  const zip_int64_t count = zip_.zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_.zip_get_name(archive_, i, ZIP_FL_ENC_RAW);
    if (name != nullptr && DosNameOf(name) == dos_name) return i;
  }
  return -1;
}

void ZipWriter::Put(zip_source_t* source, const Text& dos_name) {
  // A replaced member keeps its stored name, so that no second member can
  // come to share it.
  PutAt(Find(dos_name), source, dos_name);
}

zip_int64_t ZipWriter::PutAt(zip_int64_t index, zip_source_t* source, const Text& dos_name) {
  if (source == nullptr) throw Failure("adding", dos_name);
  const bool failed =
      index < 0 ? (index = zip_.zip_file_add(archive_, dos_name.c_str(), source, ZIP_FL_ENC_CP437)) < 0
                : zip_.zip_file_replace(archive_, index, source, 0) != 0;
  if (failed) {
    zip_.zip_source_free(source);
    throw Failure("adding", dos_name);
  }
  if (zip_.zip_set_file_compression(archive_, index, ZIP_CM_DEFLATE, 0) != 0) {
    throw Failure("adding", dos_name);
  }
  return index;
}

void ZipWriter::PutFile(const std::string& host_file, const Text& dos_name) {
  Put(zip_.zip_source_file(archive_, host_file.c_str(), 0, -1), dos_name);
}

void ZipWriter::PutBytes(std::string bytes, const Text& dos_name) {
  kept_.push_back(std::move(bytes));
  Put(zip_.zip_source_buffer(archive_, kept_.back().data(), kept_.back().size(), 0), dos_name);
}

uint64_t ZipWriter::AddBytes(std::string bytes, const Text& name) {
  kept_.push_back(std::move(bytes));
  return PutAt(-1, zip_.zip_source_buffer(archive_, kept_.back().data(), kept_.back().size(), 0), name);
}

void ZipWriter::ReplaceBytes(uint64_t index, std::string bytes, const Text& name) {
  kept_.push_back(std::move(bytes));
  PutAt(static_cast<zip_int64_t>(index),
        zip_.zip_source_buffer(archive_, kept_.back().data(), kept_.back().size(), 0), name);
}

void ZipWriter::Delete(uint64_t index, const Text& name) {
  if (zip_.zip_delete(archive_, index) != 0) throw Failure("removing", name);
}

void ZipWriter::SetMemberComment(uint64_t index, std::string_view comment, const Text& name) {
  if (zip_.zip_file_set_comment(archive_, index, comment.data(),
                            static_cast<zip_uint16_t>(comment.size()), ZIP_FL_ENC_GUESS) != 0) {
    throw Failure("commenting", name);
  }
}

void ZipWriter::SetComment(std::string_view comment) {
  if (zip_.zip_set_archive_comment(archive_, comment.data(), static_cast<zip_uint16_t>(comment.size())) !=
      0) {
    throw Failure("commenting", message_name_);
  }
}

void ZipWriter::Commit() {
  if (zip_.zip_get_num_entries(archive_, 0) == 0) {
    // libzip would remove an archive left without members.
    throw FileError("writing", message_name_, "an archive without members is not written");
  }
  if (zip_.zip_close(archive_) != 0) throw Failure("writing", message_name_);
  archive_ = nullptr;
  const std::string bytes = Contents(zip_, source_, message_name_);
  Naming("writing", message_name_, [&] {
    AtomicFile out(target_);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
  });
}

}  // namespace kavrin
