#pragma once
// The text console: code page 437 bytes and colour attributes.

#include "dos/text.h"

namespace kavrin {

class Console {
 public:
  virtual ~Console() = default;
  // Code page 437 bytes; '\n' ends a line (written as CR LF where needed).
  virtual void Write(const Text& bytes) = 0;
  // Colours 0-15, as on a PC's text screen.
  virtual void SetColour(int foreground, int background) = 0;
  virtual void Flush() = 0;
};

// BASIC's single-precision number item: sign or space, digits, a space.
Text FormatNumber(float value);

// Print items on 80-column lines with 14-column zones, over a Console.
class Printer {
 public:
  explicit Printer(Console& console) : console_(console) {}
  // A text item: a new line first when it does not fit the rest of the line.
  void PrintText(const Text& text);
  void PrintNumber(float value);  // FormatNumber as an item
  void NextZone();                // spaces up to the next zone
  void EndLine();
  void PrintLine(const Text& text) { PrintText(text); EndLine(); }
  int column() const { return column_; }  // 1-based cursor column

 private:
  Console& console_;
  int column_ = 1;
};

}  // namespace kavrin
