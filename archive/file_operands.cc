#include "archive/file_operands.h"

#include <algorithm>

#include "dos/file_error.h"

namespace kavrin {
namespace {

constexpr char kNot83[] = "not an 8.3 name, which DOS cannot see";

// Where the last component starts: after the last separator or the colon
// of a drive letter.
size_t LastComponentStart(const Text& operand) {
  const size_t cut = operand.find_last_of("\\/:");
  return cut == Text::npos ? 0 : cut + 1;
}

bool HasWildcard(const Text& component) { return component.find_first_of("*?") != Text::npos; }

// DOS would cut "landscape.rle" to LANDSCAP.RLE, a different file or none;
// a second dot is refused by the resolver itself.
bool LongerThan83(const Text& component) {
  const size_t dot = component.find('.');
  if (dot == Text::npos) return component.size() > 8;
  return dot > 8 || component.size() - dot - 1 > 3;
}

void AddOnce(std::vector<Text>& files, const Text& file) {
  if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
}

}  // namespace

std::vector<Text> FilesToAdd(const DosFileSystem& fs, const std::vector<Text>& operands) {
  std::vector<Text> files;
  for (const Text& operand : operands) {
    const size_t start = LastComponentStart(operand);
    const Text component = operand.substr(start);
    if (!HasWildcard(component)) {
      if (LongerThan83(component)) throw FileError("adding", operand, kNot83);
      Naming("adding", operand, [&] { return fs.FindExisting(operand); });
      AddOnce(files, UpperCase(operand));
      continue;
    }
    bool matched = false;
    const auto entries = Naming("adding", operand, [&] { return fs.FindMatching(operand); });
    for (const DosEntry& entry : entries) {
      if (entry.is_folder) continue;
      AddOnce(files, UpperCase(operand.substr(0, start)) + entry.name);
      matched = true;
    }
    if (!matched) throw FileError("adding", operand, "no file matches");
  }
  return files;
}

}  // namespace kavrin
