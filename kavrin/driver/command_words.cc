/*
 * Turns the command tail into Settings: ReadCommandLine checks, upper-cases and trims it, and
 * SplitWords cuts it at spaces.
 */
#include "kavrin/driver/command_words.h"

#include "dos/dos_error.h"
#include "kavrin/run/basic_text.h"
#include "kavrin/run/folders.h"

namespace kavrin {

void ReadCommandLine(const Text& command_tail, Settings& settings, RunState& state) {
  // Tested ahead of SplitWords, so that an overlong tail fails under the start step.
  if (static_cast<int64_t>(command_tail.size()) > kMaxTextLength) {
    ThrowDos(dos::kIllegalFunctionCall);
  }
  Text text = TrimSpaces(UpperCase(command_tail));
  for (const Text& word : SplitWords(text, MaxWords, state)) {
    if (word == "{*}") settings.QuietMode = true;
    // Mid counts from 1, so 4 is the first character after "/W=".
    if (Left(word, 3) == "/W=") settings.WindowsDir = FolderOf(Mid(word, 4), state);
    if (Left(word, 3) == "/Z=") settings.LogoDir = FolderOf(Mid(word, 4), state);
  }
}

std::vector<Text> SplitWords(Text& text, int max_words, RunState& state) {
  SeparateRoutine routine(state);
  std::vector<Text> words;
  // The closing space ends the last word like the others; without it the loop would drop that
  // word.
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

}  // namespace kavrin
