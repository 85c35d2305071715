/*
 * Draws the boxed title on the printer and restores the scrambled credit that closes its second
 * line. ShowBanner sets the colour first, prints the four lines from top to bottom and then
 * changes the colour again. The credit is built inside a SeparateRoutine, so a bad code there is
 * reported under another step than a failed write of the box.
 */
#include "kavrin/driver/banner.h"

#include <array>

#include "dos/dos_error.h"
#include "kavrin/version.h"

namespace kavrin {

namespace {

constexpr std::array<int, 14> kStoredCredit = {42, 71, 47, 40, 85, 109, 132,
                                               130, 123, 130, 54, 92, 127, 146};

// Code page 437 box drawing.
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
// The second line fills these 33 columns as 13 for the title, 4 for a version such as 3.1b, a
// space, 14 of credit and a space; a longer version would push the right edge out.
constexpr int kInnerWidth = 33;

Text Border(char left, char right) {
  return Text(" ") + left + Text(kInnerWidth, kHorizontal) + right;
}

}  // namespace

void ShowBanner(Console& console, Printer& printer, RunState& state) {
  console.SetColour(15, 0);
  printer.PrintLine(Border(kTopLeft, kTopRight));
  printer.PrintText(Text(" ") + kVertical + " Kavrin  Ver " + Text(kVersion) + " ");
  printer.PrintText(CreditText(state));
  printer.PrintLine(Text(" ") + kVertical);
  printer.PrintLine(Text(" ") + kVertical + "   for Windows 3.1   02/14/93    " + kVertical);
  printer.PrintLine(Border(kBottomLeft, kBottomRight));
  console.SetColour(7, 0);
}

Text CreditText(RunState& state) { return CreditText(state, kStoredCredit); }

Text CreditText(RunState& state, std::span<const int> stored) {
  SeparateRoutine routine(state);
  Text credit;
  for (size_t p = 1; p <= stored.size(); ++p) {
    // A stored 67 in first place gives 67 - 2 = 65, 'A'. The range is tested while the code is
    // still an int, because the cast to char would hide a bad value.
    const int code = stored[p - 1] - 2 * static_cast<int>(p);
    if (code < 0 || code > 255) ThrowDos(dos::kIllegalFunctionCall);
    credit.push_back(static_cast<char>(code));
  }
  return credit;
}

}  // namespace kavrin
