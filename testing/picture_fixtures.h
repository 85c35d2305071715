#pragma once
// The picture files of logo/make/testdata/make_fixtures.py, written once
// per test program with Pillow, and a Pillow reading of a logo.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

inline const TempFolder& TestPictures() {
  static const std::unique_ptr<TempFolder> folder = [] {
    auto made = std::make_unique<TempFolder>();
    const std::string command = "/usr/bin/python3 " KAVRIN_SOURCE_DIR
                                "/logo/make/testdata/make_fixtures.py " + made->path();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot run " + command);
    return made;
  }();
  return *folder;
}

inline std::string TestPicture(const std::string& name) { return TestPictures().Path(name); }

// What Pillow reads from an .RLE file: its 16 colours and its indices.
struct PillowReading {
  Palette palette{};
  std::vector<uint8_t> indices;  // top row first
};

inline PillowReading ReadWithPillow(const std::vector<uint8_t>& file) {
  TempFolder folder;
  const std::string in = folder.Path("logo.rle"), out = folder.Path("logo.raw");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  const std::string command = "/usr/bin/python3 " KAVRIN_SOURCE_DIR
                              "/rle/testdata/pillow_decode.py " + in + " " + out;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot run " + command);
  std::ifstream raw(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(raw), {}};
  PillowReading reading;
  for (int i = 0; i < 16 && bytes.size() >= 48; ++i) {
    reading.palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  if (bytes.size() > 48) reading.indices.assign(bytes.begin() + 48, bytes.end());
  return reading;
}

inline std::vector<uint8_t> Indices(const Picture& picture) {
  std::vector<uint8_t> out;
  for (int y = 0; y < picture.height(); ++y) {
    out.insert(out.end(), picture.Row(y).begin(), picture.Row(y).end());
  }
  return out;
}

}  // namespace kavrin
