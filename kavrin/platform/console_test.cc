/*
 * Pins down number formatting and the column bookkeeping of the printer, on which the layout of
 * the error report depends. The fixture's console keeps all that was written, and Mark() sets the
 * point from which Written() reads, so one printer can serve several cases in a row. Expected
 * texts include the line breaks the printer inserts by itself.
 */
#include "kavrin/platform/console.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "testing/fake_console.h"

namespace kavrin {
namespace {

struct NumberCase {
  float value;
  const char* expected;
};

// PRINT's single-precision output: sign place, at most seven significant
// digits, no 0 before the point, exponent form past seven digit places.
TEST(FormatNumberTest, WritesAsBasicPrintsSinglePrecision) {
  // The small values show where the plain form ends. 1e-7 is one digit after six zeros, seven
  // places, and stays plain; 1.5e-7 needs eight and gets an exponent. So does 0.01234567, with one
  // zero and seven digits.
  const NumberCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1.0f, " 1 "},
      {-1.0f, "-1 "},
      {53.0f, " 53 "},
      {300.0f, " 300 "},
      {16000.0f, " 16000 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {0.1f, " .1 "},
      {1.1f, " 1.1 "},
      {123.4567f, " 123.4567 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {1e8f, " 1E+08 "},
      {-1.5e10f, "-1.5E+10 "},
      {FLT_MAX, " 3.402823E+38 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {1.5e-7f, " 1.5E-07 "},
      {0.01234567f, " 1.234567E-02 "},
      {0.001f, " .001 "},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.expected) << "value " << c.value;
  }
}

class PrinterTest : public ::testing::Test {
 protected:
  // What was written since the last Mark().
  std::string Written() const { return console_.text().substr(mark_); }
  void Mark() { mark_ = console_.text().size(); }

  FakeConsole console_;
  Printer printer_{console_};
  size_t mark_ = 0;
};

// The generic error report's line: the zone puts "@ Line = " at column 15
// for codes of one to three digits.
TEST_F(PrinterTest, ErrorLineFillsToTheSecondZone) {
  // For code 53 the text ends at column 9 and the number " 53 " at column 13, so two spaces lead
  // to column 15. Code 123 ends at 14 and needs one space. A four-digit code would end at 15 and
  // be sent on to column 29.
  for (auto [code, expected] :
       {std::pair{53.0f, "Error =  53   @ Line =  300 \n"},
        std::pair{123.0f, "Error =  123  @ Line =  300 \n"},
        std::pair{7.0f, "Error =  7    @ Line =  300 \n"}}) {
    Mark();
    printer_.PrintText("Error = ");
    printer_.PrintNumber(code);
    printer_.NextZone();
    EXPECT_EQ(printer_.column(), 15);
    printer_.PrintText("@ Line = ");
    printer_.PrintNumber(300);
    printer_.EndLine();
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(printer_.column(), 1);
  }
}

TEST_F(PrinterTest, ItemThatDoesNotFitStartsANewLine) {
  printer_.PrintText("x");
  // One column is used, and 1 + 79 = 80 just fits. The column then stands at 81, past the edge,
  // but no line break is written until another item follows.
  printer_.PrintText(std::string(79, 'a'));  // ends in column 80: fits
  EXPECT_EQ(Written(), "x" + std::string(79, 'a'));
  EXPECT_EQ(printer_.column(), 81);
  printer_.PrintText("b");
  EXPECT_EQ(Written(), "x" + std::string(79, 'a') + "\nb");
  EXPECT_EQ(printer_.column(), 2);

  // The "b" takes one column, and 1 + 80 = 81 is over the width.
  printer_.PrintText(std::string(80, 'c'));  // one column too many
  EXPECT_EQ(Written().substr(Written().size() - 82),
            "b\n" + std::string(80, 'c'));
}

TEST_F(PrinterTest, LongItemAtLineStartIsWrittenUnchanged) {
  // An item at column 1 is not moved to a new line, however long: a break there would only leave
  // an empty line. The number after it wraps, as the column is then 101.
  printer_.PrintText(std::string(100, 'z'));
  EXPECT_EQ(Written(), std::string(100, 'z'));
  printer_.PrintNumber(1);
  EXPECT_EQ(Written(), std::string(100, 'z') + "\n 1 ");
}

TEST_F(PrinterTest, SecondItemOfTheBackupLineWrapsWhenTooLong) {
  printer_.PrintText("Unexpected error saving ");
  printer_.PrintText("\\WINDOWS\\WIN.COM to \\WINDOWS\\WINCOM.SAV");
  EXPECT_EQ(Written(),
            "Unexpected error saving \\WINDOWS\\WIN.COM to \\WINDOWS\\WINCOM.SAV");
  Mark();
  printer_.EndLine();
  printer_.PrintText("Unexpected error saving ");
  // The folder has 32 characters, so the second item has 85. It cannot share the line with the 24
  // columns before it and moves down whole, where it runs past column 80 unbroken.
  const std::string long_dir = "\\" + std::string(30, 'W') + "\\";
  printer_.PrintText(long_dir + "WIN.COM to " + long_dir + "WINCOM.SAV");
  EXPECT_EQ(Written(), "\nUnexpected error saving \n" + long_dir +
                              "WIN.COM to " + long_dir + "WINCOM.SAV");
}

struct ZoneCase {
  int from_column;
  int to_column;
  const char* written;
};

TEST_F(PrinterTest, NextZoneMovesToTheNextFullZone) {
  // From 56 the next zone is 57 to 70 and fits. From 57 it would be 71 to 84, beyond column 80, so
  // the line ends instead.
  const ZoneCase cases[] = {
      {1, 15, "              "},  // a zone start still moves on
      {2, 15, "             "},
      {14, 15, " "},
      {15, 29, "              "},
      {56, 57, " "},
      {57, 1, "\n"},  // the zone at 71 would not have 14 columns
      {80, 1, "\n"},
  };
  for (const ZoneCase& c : cases) {
    // Brings the column back to 1 whatever the previous case left; Mark() comes after the dots so
    // that only the zone's own output is compared.
    printer_.EndLine();
    if (c.from_column > 1) printer_.PrintText(std::string(c.from_column - 1, '.'));
    Mark();
    printer_.NextZone();
    EXPECT_EQ(printer_.column(), c.to_column) << "from " << c.from_column;
    EXPECT_EQ(Written(), c.written) << "from " << c.from_column;
  }
}

TEST_F(PrinterTest, LineEndInsideAnItemResetsTheColumn) {
  // Only the two characters after the line break count towards the column, hence 1 + 2 = 3.
  printer_.PrintText("abc\nde");
  EXPECT_EQ(printer_.column(), 3);
  printer_.PrintLine("f");
  EXPECT_EQ(Written(), "abc\ndef\n");
}

}  // namespace
}  // namespace kavrin
