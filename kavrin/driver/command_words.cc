#include "kavrin/driver/command_words.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "kavrin/run/basic_text.h"

namespace kavrin {

namespace {

// The directory of a "/W=" or "/Z=" word: always ending in one backslash,
// so that "/W=C:" names the root of drive C. A forward slash, as a Linux
// user types it, would reach COPY as a switch: it reads as a backslash.
Text DirectoryOf(const Text& word, RunState& state) {
  Text directory = Mid(word, 4);
  std::replace(directory.begin(), directory.end(), '/', '\\');
  return CollapseBackslashes(Join(directory, "\\"), state);
}

}  // namespace

void ReadCommandLine(const Text& command_tail, Settings& settings, RunState& state) {
  if (static_cast<int64_t>(command_tail.size()) > kMaxTextLength) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  Text text = TrimSpaces(UpperCase(command_tail));
  for (const Text& word : SplitWords(text, MaxWords, state)) {
    if (word == "{*}") settings.QuietMode = true;
    if (Left(word, 3) == "/W=") settings.WindowsDir = DirectoryOf(word, state);
    if (Left(word, 3) == "/Z=") settings.LogoDir = DirectoryOf(word, state);
  }
}

std::vector<Text> SplitWords(Text& text, int max_words, RunState& state) {
  SeparateRoutine routine(state);
  std::vector<Text> words;
  if (text.empty() || text.back() != ' ') text = Join(text, " ");
  size_t start = 0;
  // Once max_words are stored the remaining spaces are passed over.
  for (size_t i = 0; i < text.size() && static_cast<int>(words.size()) < max_words; ++i) {
    if (text[i] != ' ') continue;
    words.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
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

}  // namespace kavrin
