#include "kavrin/run/folders.h"

#include <algorithm>

#include "kavrin/run/basic_text.h"

namespace kavrin {

Text FolderOf(const Text& dos_path, RunState& state) {
  Text folder = dos_path;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return CollapseBackslashes(Join(folder, "\\"), state);
}

Text CollapseBackslashes(const Text& text, RunState& state) {
  SeparateRoutine routine(state);
  Text out;
  for (const char c : text) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  return out;
}

Settings SettingsForFolders(const Text& windows, const Text& logos) {
  Settings settings;
  RunState state;
  if (!windows.empty()) settings.WindowsDir = FolderOf(UpperCase(windows), state);
  if (!logos.empty()) settings.LogoDir = FolderOf(UpperCase(logos), state);
  return settings;
}

}  // namespace kavrin
