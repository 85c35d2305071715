#include "archive/member_decoder.h"

#include <bzlib.h>
#include <zlib.h>

#include <array>
#include <string>

#include "archive/compression_methods.h"
#include "archive/legacy_methods.h"

namespace kavrin {
namespace {

constexpr size_t kPiece = 1 << 16;

// Its data ends with its stored bytes.
class StoredDecoder : public MemberDecoder {
 public:
  explicit StoredDecoder(const CentralEntry& entry) : left_(entry.compressed_size) {}
  void Feed(std::string_view stored, const DataSink& sink) override {
    if (stored.size() > left_) throw DamagedStream("stored data longer than recorded");
    left_ -= stored.size();
    if (!stored.empty()) sink(stored);
  }
  bool Finished() const override { return left_ == 0; }

 private:
  uint64_t left_;
};

// What one call of a library's decoder left: the data's end reached, or
// nothing more to be made until more stored bytes come.
struct Step {
  bool ended;
  bool stalled;
};

// Raw deflate, as ZIP stores it: no zlib header or trailer.
struct Inflate {
  using Stream = z_stream;
  static void Begin(z_stream& stream) {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw DamagedStream("out of memory");
  }
  static void End(z_stream& stream) { inflateEnd(&stream); }
  static Step Run(z_stream& stream) {
    const int rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      throw DamagedStream(stream.msg != nullptr ? stream.msg : "deflated data damaged");
    }
    return {rc == Z_STREAM_END, rc == Z_BUF_ERROR};
  }
};

struct Bunzip2 {
  using Stream = bz_stream;
  static void Begin(bz_stream& stream) {
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) throw DamagedStream("out of memory");
  }
  static void End(bz_stream& stream) { BZ2_bzDecompressEnd(&stream); }
  static Step Run(bz_stream& stream) {
    const int rc = BZ2_bzDecompress(&stream);
    if (rc != BZ_OK && rc != BZ_STREAM_END) throw DamagedStream("bzip2 data damaged");
    return {rc == BZ_STREAM_END, stream.avail_in == 0};
  }
};

// zlib's and libbz2's streams take input and give output alike, a piece at
// a time.
template <typename Library>
class StreamDecoder : public MemberDecoder {
 public:
  explicit StreamDecoder(const CentralEntry&) { Library::Begin(stream_); }
  ~StreamDecoder() override { Library::End(stream_); }
  void Feed(std::string_view stored, const DataSink& sink) override {
    stream_.next_in = reinterpret_cast<decltype(stream_.next_in)>(const_cast<char*>(stored.data()));
    stream_.avail_in = static_cast<decltype(stream_.avail_in)>(stored.size());
    // A full piece may leave more inside the decoder without new input.
    bool more = true;
    while (!finished_ && (stream_.avail_in > 0 || more)) {
      stream_.next_out = reinterpret_cast<decltype(stream_.next_out)>(piece_.data());
      stream_.avail_out = static_cast<decltype(stream_.avail_out)>(piece_.size());
      const Step step = Library::Run(stream_);
      const size_t made = piece_.size() - stream_.avail_out;
      more = stream_.avail_out == 0;
      finished_ = step.ended;
      if (made > 0) sink(std::string_view(piece_.data(), made));
      if (made == 0 && step.stalled) break;
    }
  }
  bool Finished() const override { return finished_; }

 private:
  typename Library::Stream stream_{};
  bool finished_ = false;
  std::array<char, kPiece> piece_;
};

// Shrink, Reduce and Implode: the stored bytes are gathered and decoded
// whole once the last has come.
class LegacyDecoder : public MemberDecoder {
 public:
  explicit LegacyDecoder(const CentralEntry& entry) : entry_(entry) {}
  void Feed(std::string_view stored, const DataSink& sink) override {
    if (stored.size() > entry_.compressed_size - data_.size()) {
      throw DamagedStream("stored data longer than recorded");
    }
    data_ += stored;
    if (data_.size() < entry_.compressed_size) return;
    finished_ = true;
    const std::string bytes = DecodeLegacy(entry_.method, entry_.flags, data_, entry_.size);
    if (!bytes.empty()) sink(bytes);
  }
  bool Finished() const override { return finished_; }

 private:
  const CentralEntry& entry_;
  std::string data_;
  bool finished_ = false;
};

template <typename T>
std::unique_ptr<MemberDecoder> Make(const CentralEntry& entry) {
  return std::make_unique<T>(entry);
}

struct Method {
  uint16_t first, last;  // the method numbers it reads
  std::unique_ptr<MemberDecoder> (*make)(const CentralEntry& entry);
};
constexpr Method kMethods[] = {
    {method::kStored, method::kStored, &Make<StoredDecoder>},
    {method::kShrunk, method::kImploded, &Make<LegacyDecoder>},
    {method::kDeflated, method::kDeflated, &Make<StreamDecoder<Inflate>>},
    {method::kBzip2, method::kBzip2, &Make<StreamDecoder<Bunzip2>>},
};

}  // namespace

std::unique_ptr<MemberDecoder> DecoderFor(const CentralEntry& entry) {
  for (const Method& method : kMethods) {
    if (entry.method >= method.first && entry.method <= method.last) return method.make(entry);
  }
  return nullptr;
}

}  // namespace kavrin
