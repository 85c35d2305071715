#include "logo/logo_archive.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// A member's file comment reaches the terminal as text, never as control
// codes: a hostile archive cannot move the cursor or change colours.
TEST(ShownComment, IsTextATerminalShowsAsItIs) {
  struct Case {
    const char* comment;
    bool utf8;
    const char* shown;
  };
  for (const Case& c : {
           Case{"Sea side.jpg", false, "Sea side.jpg"},
           Case{"Caf\xc3\xa9.jpg", true, "Caf\xc3\xa9.jpg"},   // marked UTF-8: as it is
           Case{"Caf\x82.jpg", false, "Caf\xc3\xa9.jpg"},      // code page 437's e acute
           Case{"a\nb\tc.png", false, "a?b?c.png"},
           Case{"\x1b[31mred.png", false, "?[31mred.png"},
           Case{"\xc2\x9b" "31mred.png", true, "?31mred.png"},  // the C1 control sequence introducer
           Case{"", false, ""},
       }) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(ShownComment(c.comment, c.utf8), c.shown);
  }
}

}  // namespace
}  // namespace kavrin
