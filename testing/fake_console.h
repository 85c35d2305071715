#pragma once
// A Console for tests that records what was written. The transcript holds
// the bytes as written with each colour change as a marker "{fg,bg}".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kavrin/platform/console.h"

namespace kavrin {

class FakeConsole : public Console {
 public:
  void Write(const Text& bytes) override;
  void SetColour(int foreground, int background) override;
  void Flush() override { ++flush_count_; }

  const std::string& transcript() const { return transcript_; }
  const Text& text() const { return text_; }  // the bytes alone, no markers
  const std::vector<std::pair<int, int>>& colours() const { return colours_; }
  int flush_count() const { return flush_count_; }

  // The next `times` writes whose bytes contain needle throw DosError(code)
  // and write nothing ("" matches every write).
  void FailOnWrite(const Text& needle, uint16_t code, int times = -1);

 private:
  std::string transcript_;
  Text text_;
  std::vector<std::pair<int, int>> colours_;
  int flush_count_ = 0;
  Text fail_needle_;
  uint16_t write_code_ = 0;
  int write_times_ = 0;
};

}  // namespace kavrin
