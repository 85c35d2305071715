#include "kavrin/platform/value.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <string>

namespace kavrin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentMark(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

constexpr long kExponentCap = 1000000;  // far past any single's range

// What the scan accepted, blanks dropped: the unsigned part in the form
// from_chars reads (digits [. digits] [e [sign] digits]), and the decimal order
// of its leading digit, which tells an overflow from an underflow.
struct Scanned {
  bool negative = false;
  bool any_digit = false;
  std::string body;
  long order = 0;
};

class Scanner {
 public:
  // False at the first byte that cannot go on.
  bool Take(char c) {
    if (IsBlank(c)) return true;
    if (IsDigit(c)) return TakeDigit(c);
    if (IsSign(c) && !started_) return TakeLeadingSign(c);
    if (c == '.' && !point_ && !exponent_) {
      point_ = true;
      return Append('.');
    }
    if (IsExponentMark(c) && !exponent_) {
      exponent_ = true;
      return Append('e');
    }
    if (IsSign(c) && exponent_ && s_.body.back() == 'e') {
      exponent_negative_ = c == '-';
      return Append(c);
    }
    return false;
  }

  Scanned Finish() {
    s_.order += exponent_negative_ ? -exponent_value_ : exponent_value_;
    return s_;
  }

 private:
  bool Append(char c) {
    started_ = true;
    s_.body += c;
    return true;
  }
  bool TakeLeadingSign(char c) {
    started_ = true;
    s_.negative = c == '-';
    return true;
  }
  bool TakeDigit(char c) {
    if (exponent_) {
      exponent_value_ = std::min(exponent_value_ * 10 + (c - '0'), kExponentCap);
    } else {
      s_.any_digit = true;
      if (c != '0') leading_seen_ = true;
      if (!point_ && leading_seen_) ++s_.order;
      if (point_ && !leading_seen_) --s_.order;
    }
    return Append(c);
  }

  Scanned s_;
  bool started_ = false;
  bool point_ = false;
  bool exponent_ = false;
  bool exponent_negative_ = false;
  bool leading_seen_ = false;
  long exponent_value_ = 0;
};

}  // namespace

// from_chars, not strtof: it rounds straight to single precision and does
// not follow the locale's decimal point.
float Val(const Text& text) {
  Scanner scanner;
  for (const char c : text)
    if (!scanner.Take(c)) break;
  const Scanned s = scanner.Finish();
  if (!s.any_digit) return 0.0f;
  float value = 0.0f;
  const char* begin = s.body.data();
  const auto result = std::from_chars(begin, begin + s.body.size(), value);
  // BASIC stops with an overflow where this saturates: callers compare
  // sizes, and an infinity has no number form to print.
  if (result.ec == std::errc::result_out_of_range) value = s.order > 0 ? FLT_MAX : 0.0f;
  return s.negative && value != 0 ? -value : value;
}

}  // namespace kavrin
