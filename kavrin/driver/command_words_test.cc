/*
 * Checks the command line at two levels: whole tails against the Settings they produce, and
 * SplitWords alone against lists of words. Both tables give each row a fresh RunState, so one row
 * cannot affect the next. The two failure tests differ in the step they expect, which depends on
 * whether the throw comes before or inside the separate routine.
 */
#include "kavrin/driver/command_words.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"

namespace kavrin {
namespace {

struct CommandLineCase {
  const char* tail;
  const char* windows_dir;
  const char* logo_dir;
  bool quiet;
};

TEST(ReadCommandLineTest, WordsToSettings) {
  // A folder that the tail does not name shows its default. Two spaces after a word make one empty
  // word, so {*} is still third and counts; a third space makes it fourth, and quiet stays false.
  // Leading spaces cost nothing here, because the tail is trimmed before it is split.
  const CommandLineCase cases[] = {
      {"", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", false},
      {"/z=c:\\logos", "\\WINDOWS\\", "C:\\LOGOS\\", false},
      {"/W=C:\\\\WIN\\\\\\", "C:\\WIN\\", "\\WINDOWS\\RLE\\", false},
      {"/W=D:\\WIN\\", "D:\\WIN\\", "\\WINDOWS\\RLE\\", false},
      {"{*} /W=D:\\W31 /Z=D:\\PICS", "D:\\W31\\", "D:\\PICS\\", true},
      {"A B C {*}", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", false},
      {"/W=C:\\A  {*}", "C:\\A\\", "\\WINDOWS\\RLE\\", true},
      {"/W=C:\\A   {*}", "C:\\A\\", "\\WINDOWS\\RLE\\", false},  // {*} is the fourth word
      {"/WX=C:\\", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", false},
      {"{**}", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", false},
      {"/W=C:", "C:\\", "\\WINDOWS\\RLE\\", false},
      {"/W=", "\\", "\\WINDOWS\\RLE\\", false},
      {"   {*}   ", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", true},
      {"/w=a /W=b", "B\\", "\\WINDOWS\\RLE\\", false},
      {"/Z=\\\\\\", "\\WINDOWS\\", "\\", false},
      // A forward slash reads as a backslash, in the two folder words only.
      {"/W=C:/WINDOWS", "C:\\WINDOWS\\", "\\WINDOWS\\RLE\\", false},
      {"/z=c:/windows//rle/ /W=/", "\\", "C:\\WINDOWS\\RLE\\", false},
      {"/W=C:\\A/B\\/C", "C:\\A\\B\\C\\", "\\WINDOWS\\RLE\\", false},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.tail);
    Settings settings;
    RunState state;
    ReadCommandLine(c.tail, settings, state);
    EXPECT_EQ(settings.WindowsDir, c.windows_dir);
    EXPECT_EQ(settings.LogoDir, c.logo_dir);
    EXPECT_EQ(settings.QuietMode, c.quiet);
    EXPECT_EQ(state.StepNumber, step::kStart);
  }
}

TEST(ReadCommandLineTest, TailOverTheTextLimitFailsAtStepZero) {
  Settings settings;
  RunState state;
  try {
    // One character over the limit. The catch is written out because the code inside the error
    // matters, not just its type.
    ReadCommandLine(Text(kMaxTextLength + 1, 'A'), settings, state);
    FAIL() << "no failure";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), dos::kIllegalFunctionCall);
  }
  EXPECT_EQ(state.StepNumber, step::kStart);
}

struct SplitCase {
  const char* text;
  std::vector<Text> words;
};

TEST(SplitWordsTest, EmptyWordsCountTowardsTheMaximum) {
  // In the last row three leading spaces use up all three places, so X is never stored; SplitWords
  // itself does not trim.
  const SplitCase cases[] = {
      {"", {""}},
      {"A", {"A"}},
      {"A  B", {"A", "", "B"}},
      {"A B C D", {"A", "B", "C"}},
      {"A B ", {"A", "B"}},
      {"   X", {"", "", ""}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.text);
    RunState state;
    // SplitWords appends to its argument, so it needs a variable of its own, whose last character
    // is then checked.
    Text text = c.text;
    EXPECT_EQ(SplitWords(text, MaxWords, state), c.words);
    EXPECT_EQ(text.back(), ' ');
  }
}

TEST(SplitWordsTest, FailureInsideCarriesTheRoutinesStep) {
  RunState state;
  Text text(kMaxTextLength, 'A');  // no room for the space it appends
  EXPECT_THROW(SplitWords(text, MaxWords, state), DosError);
  EXPECT_EQ(state.StepNumber, step::kSeparateRoutine);
}

}  // namespace
}  // namespace kavrin
