/*
 * Runs the banner against a fake console that records colours and text in one transcript, and
 * CreditText on its own with small arrays. The expected second line takes its credit from
 * CreditText, so the box test fixes the layout and not the credit's wording. The step left in
 * RunState tells where a failure came from: it is back at the start step after a success, but
 * keeps the separate routine's step when the throw comes from inside one.
 */
#include "kavrin/driver/banner.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_console.h"

namespace kavrin {
namespace {

// Code page 437: 201 ╔, 205 ═, 187 ╗, 186 ║, 200 ╚, 188 ╝.
const Text kTop = " \xC9" + Text(33, '\xCD') + "\xBB";
const Text kBottom = " \xC8" + Text(33, '\xCD') + "\xBC";

TEST(BannerTest, FourBoxedLinesBetweenTheColours) {
  FakeConsole console;
  // An unlike colour beforehand shows that {15,0} comes from ShowBanner and not from the console's
  // initial state.
  console.SetColour(12, 1);
  Printer printer(console);
  RunState state;
  ShowBanner(console, printer, state);

  const Text credit = CreditText(state);
  EXPECT_EQ(console.transcript(),
            "{12,1}{15,0}" + kTop + "\n" +
            " \xBA Kavrin  Ver 3.1b " + credit + " \xBA\n" +
            " \xBA   for Windows 3.1   02/14/93    \xBA\n" +
            kBottom + "\n{7,0}");
  EXPECT_EQ(state.StepNumber, step::kStart);
}

TEST(BannerTest, EveryLineIsThirtySixCharacters) {
  FakeConsole console;
  Printer printer(console);
  RunState state;
  ShowBanner(console, printer, state);
  const Text& text = console.text();
  size_t start = 0;
  int lines = 0;
  // The newline is not counted in end - start. Afterwards start equals the text's size only if
  // nothing follows the last newline.
  for (size_t end = text.find('\n'); end != Text::npos; end = text.find('\n', start)) {
    EXPECT_EQ(end - start, 36u) << "line " << lines + 1;
    start = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(start, text.size());
}

TEST(CreditTextTest, FourteenPrintableCharactersKeptScrambled) {
  RunState state;
  const Text credit = CreditText(state);
  ASSERT_EQ(credit.size(), 14u);
  for (const char c : credit) EXPECT_TRUE(c >= 32 && c < 127) << int(c);
  // The offsets grow with the place: the space, being third, is stored as 32 + 6 = 38.
  const int stored[] = {'A' + 2, 'b' + 4, ' ' + 6};
  EXPECT_EQ(CreditText(state, stored), "Ab ");
  EXPECT_EQ(state.StepNumber, step::kStart);
}

TEST(CreditTextTest, FailureInsideCarriesTheRoutinesStep) {
  RunState state;
  const int stored[] = {'A' + 2, 1};  // restores to code -3
  EXPECT_THROW(CreditText(state, stored), DosError);
  EXPECT_EQ(state.StepNumber, step::kSeparateRoutine);
}

TEST(BannerTest, FailureInTheBoxLinesCarriesStepZero) {
  FakeConsole console;
  // The top left corner is written before CreditText is entered, so the step must not have moved.
  console.FailOnWrite("\xC9", dos::kDeviceIoError);
  Printer printer(console);
  RunState state;
  EXPECT_THROW(ShowBanner(console, printer, state), DosError);
  EXPECT_EQ(state.StepNumber, step::kStart);
}

}  // namespace
}  // namespace kavrin
