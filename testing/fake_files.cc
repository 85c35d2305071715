#include "testing/fake_files.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "dos/dos_error.h"

namespace kavrin {

namespace {
// BASIC's "Bad file mode": reading a file opened for output.
constexpr uint16_t kBadFileMode = 54;

const char* ModeName(OpenMode mode) {
  switch (mode) {
    case OpenMode::kInput: return "INPUT";
    case OpenMode::kOutput: return "OUTPUT";
    case OpenMode::kAppend: return "APPEND";
  }
  return "?";
}

FileOp OpFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kInput: return FileOp::kOpenInput;
    case OpenMode::kOutput: return FileOp::kOpenOutput;
    case OpenMode::kAppend: return FileOp::kOpenAppend;
  }
  return FileOp::kOpenInput;
}
}  // namespace

// An input channel reads a snapshot of the file taken when it was opened,
// through the same LineReader the host files use.
struct FakeFiles::OpenFile {
  Text key;
  OpenMode mode;
  std::string bytes;
  size_t pos = 0;
  LineReader reader;

  OpenFile(Text k, OpenMode m, std::string b)
      : key(std::move(k)), mode(m), bytes(std::move(b)), reader([this](char* buf, size_t size) {
          const size_t n = std::min(size, bytes.size() - pos);
          std::memcpy(buf, bytes.data() + pos, n);
          pos += n;
          return n;
        }) {}
};

FakeFiles::FakeFiles() = default;
FakeFiles::~FakeFiles() = default;

Text FakeFiles::Key(const Text& dos_path) { return UpperCase(dos_path); }

void FakeFiles::AddFile(const Text& dos_path, const std::string& contents) {
  files_[Key(dos_path)] = contents;
}

bool FakeFiles::Exists(const Text& dos_path) const { return files_.count(Key(dos_path)) > 0; }

std::string FakeFiles::Contents(const Text& dos_path) const {
  const auto it = files_.find(Key(dos_path));
  return it == files_.end() ? std::string() : it->second;
}

bool FakeFiles::IsOpen(const Text& dos_path) const {
  const Text key = Key(dos_path);
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& entry) { return entry.second->key == key; });
}

void FakeFiles::FailOn(FileOp op, const Text& dos_path, uint16_t code, int times) {
  failures_.push_back({op, Key(dos_path), code, times});
}

void FakeFiles::Fail(const std::string& what, uint16_t code) {
  log_.push_back(what + " -> " + std::to_string(code));
  throw DosError(code);
}

void FakeFiles::MaybeFail(FileOp op, const Text& key, const std::string& what) {
  for (Failure& failure : failures_) {
    if (failure.op != op || failure.times == 0) continue;
    if (!failure.path.empty() && failure.path != key) continue;
    if (failure.times > 0) --failure.times;
    Fail(what, failure.code);
  }
}

int FakeFiles::FreeFile() {
  MaybeFail(FileOp::kFreeFile, "", "FREEFILE");
  for (int number = 1; number <= kMaxNumber; ++number) {
    if (open_.count(number) == 0) {
      log_.push_back("FREEFILE " + std::to_string(number));
      return number;
    }
  }
  Fail("FREEFILE", dos::kTooManyFiles);
}

void FakeFiles::Open(const Text& dos_path, OpenMode mode, int number) {
  const Text key = Key(dos_path);
  const std::string what =
      std::string("OPEN ") + ModeName(mode) + " " + std::to_string(number) + " " + key;
  MaybeFail(OpFor(mode), key, what);
  if (number < 1 || number > kMaxNumber) Fail(what, dos::kIllegalFunctionCall);
  if (open_.count(number) > 0 || IsOpen(key)) Fail(what, dos::kFileAlreadyOpen);
  const auto it = files_.find(key);
  if (mode == OpenMode::kInput && it == files_.end()) Fail(what, dos::kFileNotFound);
  if (mode == OpenMode::kOutput) files_[key].clear();
  if (mode == OpenMode::kAppend) files_[key];
  open_[number] = std::make_unique<OpenFile>(key, mode, files_[key]);
  log_.push_back(what);
}

FakeFiles::OpenFile& FakeFiles::Channel(int number, FileOp op, const std::string& what) {
  const auto it = open_.find(number);
  MaybeFail(op, it == open_.end() ? Text() : it->second->key, what);
  // BASIC's "Bad file number" for a channel that is not open.
  if (it == open_.end()) Fail(what, 52);
  return *it->second;
}

bool FakeFiles::AtEnd(int number) {
  const std::string what = "ATEND " + std::to_string(number);
  OpenFile& file = Channel(number, FileOp::kAtEnd, what);
  if (file.mode != OpenMode::kInput) Fail(what, kBadFileMode);
  return file.reader.AtEnd();
}

Text FakeFiles::ReadLine(int number) {
  const std::string what = "READLINE " + std::to_string(number);
  OpenFile& file = Channel(number, FileOp::kReadLine, what);
  if (file.mode != OpenMode::kInput) Fail(what, kBadFileMode);
  try {
    return file.reader.ReadLine();
  } catch (const DosError& error) {
    Fail(what, error.code());
  }
}

// Closing a number that is not open does nothing, as BASIC's CLOSE.
void FakeFiles::Close(int number) {
  const std::string what = "CLOSE " + std::to_string(number);
  const auto it = open_.find(number);
  MaybeFail(FileOp::kClose, it == open_.end() ? Text() : it->second->key, what);
  open_.erase(number);
  log_.push_back(what);
}

void FakeFiles::CloseAll() {
  open_.clear();
  log_.push_back("CLOSEALL");
}

void FakeFiles::Delete(const Text& dos_path) {
  const Text key = Key(dos_path);
  const std::string what = "DELETE " + key;
  MaybeFail(FileOp::kDelete, key, what);
  if (files_.count(key) == 0) Fail(what, dos::kFileNotFound);
  if (IsOpen(key)) Fail(what, dos::kFileAlreadyOpen);
  const auto facts = facts_.find(key);
  if (facts != facts_.end() && (facts->second.link || facts->second.read_only))
    Fail(what, dos::kPathFileAccessError);
  files_.erase(key);
  facts_.erase(key);
  log_.push_back(what);
}

void FakeFiles::SetFacts(const Text& dos_path, const FileFacts& facts) {
  facts_[Key(dos_path)] = facts;
}

FileFacts FakeFiles::Examine(const Text& dos_path) {
  const Text key = Key(dos_path);
  const auto facts = facts_.find(key);
  if (facts != facts_.end()) return facts->second;
  FileFacts plain;
  const auto file = files_.find(key);
  if (file == files_.end()) return plain;
  plain.exists = true;
  plain.plain = true;
  plain.size = file->second.size();
  return plain;
}

uint32_t FakeFiles::Crc32(const Text& dos_path) {
  const auto file = files_.find(Key(dos_path));
  if (file == files_.end()) throw DosError(dos::kFileNotFound);
  const std::string& bytes = file->second;
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string FakeFiles::ReadStart(const Text& dos_path, size_t count) {
  const std::string& bytes = ReadWhole("READSTART", FileOp::kReadStart, dos_path, count);
  return bytes.substr(0, count);
}

std::string FakeFiles::ReadEnd(const Text& dos_path, size_t count) {
  const std::string& bytes = ReadWhole("READEND", FileOp::kReadEnd, dos_path, count);
  return bytes.substr(bytes.size() - std::min(count, bytes.size()));
}

const std::string& FakeFiles::ReadWhole(const char* verb, FileOp op, const Text& dos_path,
                                        size_t count) {
  const Text key = Key(dos_path);
  const std::string what = verb + (" " + key + " " + std::to_string(count));
  MaybeFail(op, key, what);
  const auto it = files_.find(key);
  if (it == files_.end()) Fail(what, dos::kFileNotFound);
  for (const auto& [number, file] : open_) {
    if (file->key == key && file->mode != OpenMode::kInput) Fail(what, dos::kFileAlreadyOpen);
  }
  log_.push_back(what);
  return it->second;
}

}  // namespace kavrin
