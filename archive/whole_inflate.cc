#include "archive/whole_inflate.h"

#include <libdeflate.h>

namespace kavrin {

// Without a place for the decoded length, libdeflate takes only a stream
// that fills the buffer exactly: shorter or longer data fails like damage.
std::unique_ptr<char[]> InflateWhole(std::string_view stored, size_t size, uint32_t crc) {
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decoder(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decoder) return nullptr;
  std::unique_ptr<char[]> data(new char[size]);  // left unfilled: the decoder writes all of it
  if (libdeflate_deflate_decompress(decoder.get(), stored.data(), stored.size(), data.get(), size,
                                    nullptr) != LIBDEFLATE_SUCCESS ||
      libdeflate_crc32(0, data.get(), size) != crc) {
    return nullptr;
  }
  return data;
}

}  // namespace kavrin
