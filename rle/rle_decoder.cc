#include "rle/rle_decoder.h"

#include <algorithm>

namespace kavrin {
namespace {

// Walks the runs; rows count from the bottom, as they are stored.
class RunReader {
 public:
  // paint: the pixels are written into out's picture, else only checked.
  RunReader(std::span<const uint8_t> data, size_t start, DecodedRle& out, bool paint)
      : data_(data), start_(start), out_(out), paint_(paint) {}

  void Read() {
    while (out_.ok()) {
      if (!paint_) SkipGoodEncodedRuns();
      const size_t at = pos_;
      if (!Take(2)) return Fail(at, "the picture data ends before the end-of-bitmap code");
      const uint8_t count = data_[at], value = data_[at + 1];
      if (count > 0) {
        Paint(at, count, [&](int i) { return i % 2 == 0 ? value >> 4 : value & 15; });
      } else if (value == 0) {
        NextLine(at);
      } else if (value == 1) {
        return End(at);
      } else if (value == 2) {
        Move(at);
      } else {
        const size_t bytes = (value + 1) / 2;
        if (!Take(bytes + bytes % 2)) return Fail(at, "an absolute run cut off by the end of the data");
        Paint(at, value, [&](int i) {
          const uint8_t b = data_[at + 2 + i / 2];
          return i % 2 == 0 ? b >> 4 : b & 15;
        });
      }
    }
  }

 private:
  bool Take(size_t bytes) {
    if (data_.size() - pos_ < bytes) return false;
    pos_ += bytes;
    return true;
  }

  void Fail(size_t at, const std::string& what) {
    out_.error = "at byte " + std::to_string(start_ + at) + ": " + what;
  }

  // The check's common case in a tight loop: encoded runs one after the
  // other that fit and whose colours are in the palette. The first that is
  // not one is left where it is, for the code that handles it (or says what
  // is wrong with it) to read.
  void SkipGoodEncodedRuns() {
    const RleHeader& h = out_.header;
    const uint8_t* data = data_.data();
    const size_t size = data_.size();
    const bool any_nibble = h.colours >= 16;
    size_t pos = pos_;
    int x = x_;
    while (size - pos >= 2 && data[pos] > 0 && y_ < h.height) {
      const int count = data[pos];
      const uint8_t value = data[pos + 1];
      if (x + count > h.width) break;
      if (!any_nibble &&
          ((value >> 4) >= h.colours || (count > 1 && (value & 15) >= h.colours))) break;
      x += count;
      pos += 2;
    }
    pos_ = pos;
    x_ = x;
  }

  template <typename Colour>
  void Paint(size_t at, int count, Colour colour) {
    const RleHeader& h = out_.header;
    if (y_ >= h.height) return Fail(at, "a run past the last row");
    if (x_ + count > h.width) return Fail(at, "a run past the end of a row");
    // Only checked: in a palette of 16 every nibble is a colour.
    if (!paint_ && h.colours >= 16) {
      x_ += count;
      return;
    }
    uint8_t* row = paint_ ? out_.picture.Row(h.height - 1 - y_).data() + x_ : nullptr;
    for (int i = 0; i < count; ++i) {
      const uint8_t c = static_cast<uint8_t>(colour(i));
      if (c >= h.colours) {
        return Fail(at, "colour " + std::to_string(c) + " outside the palette of " +
                            std::to_string(h.colours));
      }
      if (row != nullptr) row[i] = c;
    }
    x_ += count;
  }

  void NextLine(size_t at) {
    if (y_ >= out_.header.height) return Fail(at, "an end of line past the last row");
    x_ = 0;
    ++y_;
  }

  void Move(size_t at) {
    if (!Take(2)) return Fail(at, "a move cut off by the end of the data");
    x_ += data_[at + 2];
    y_ += data_[at + 3];
    if (x_ > out_.header.width || y_ > out_.header.height) Fail(at, "a move out of the picture");
  }

  // Zero bytes may pad the data to a whole number of words; anything else
  // after the end is not part of a cleanly written picture.
  void End(size_t at) {
    const auto rest = data_.subspan(pos_);
    if (std::any_of(rest.begin(), rest.end(), [](uint8_t b) { return b != 0; })) {
      Fail(at, "data after the end-of-bitmap code");
    }
  }

  std::span<const uint8_t> data_;
  size_t start_;
  DecodedRle& out_;
  bool paint_;
  size_t pos_ = 0;
  int x_ = 0;
  int y_ = 0;
};

DecodedRle Decode(std::span<const uint8_t> file, bool paint) {
  DecodedRle out;
  const RleHeaderCheck check = ParseRleHeader(file);
  out.header = check.header;
  if (!check.ok()) {
    out.error = check.reason;
    return out;
  }
  const RleHeader& h = out.header;
  if (h.data_offset > file.size() || file.size() - h.data_offset < h.data_size) {
    out.error = "truncated: the header declares " + std::to_string(h.data_size) +
                " bytes of picture data from byte " + std::to_string(h.data_offset) +
                ", the file has " + std::to_string(file.size());
    return out;
  }
  const size_t size = h.data_size != 0 ? h.data_size : file.size() - h.data_offset;
  if (paint) out.picture = Picture(h.width, h.height);
  RunReader(file.subspan(h.data_offset, size), h.data_offset, out, paint).Read();
  return out;
}

}  // namespace

DecodedRle DecodeRle(std::span<const uint8_t> file) { return Decode(file, true); }

std::string RleFault(std::span<const uint8_t> file) { return Decode(file, false).error; }

}  // namespace kavrin
