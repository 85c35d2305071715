#include "kavrin/platform/console.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavrin {

namespace {

constexpr int kLineWidth = 80;
constexpr int kZoneWidth = 14;
constexpr int kSignificantDigits = 7;

// A value rounded to seven significant digits: value = 0.digits * 10^point.
struct Decimal {
  std::string digits;  // no trailing zeros; "0" only for zero
  int point = 0;
};

// printf rounds the float's exact binary value correctly, which is as close
// to BASIC's own rounding as a host can get.
Decimal RoundToSingle(float magnitude) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1,
                static_cast<double>(magnitude));
  const std::string text = buffer;  // d.dddddde+XX
  const size_t e = text.find('e');
  Decimal d;
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.point = std::atoi(text.c_str() + e + 1) + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string Plain(const Decimal& d) {
  const int count = static_cast<int>(d.digits.size());
  if (d.point <= 0) return "." + std::string(-d.point, '0') + d.digits;
  if (d.point >= count) return d.digits + std::string(d.point - count, '0');
  return d.digits.substr(0, d.point) + "." + d.digits.substr(d.point);
}

std::string Scaled(const Decimal& d) {
  std::string mantissa = d.digits.substr(0, 1);
  if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return mantissa + buffer;
}

// The plain form is used while it needs no more than seven digit places
// (leading zeros after the point included): .0000001 but 1E-08, 1234567 but
// 1E+07.
bool FitsPlain(const Decimal& d) {
  const int count = static_cast<int>(d.digits.size());
  if (d.point > 0) return d.point <= kSignificantDigits;
  return count - d.point <= kSignificantDigits;
}

}  // namespace

Text FormatNumber(float value) {
  const Text sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isnan(value)) return " NAN ";
  if (std::isinf(value)) return sign + "INF ";
  if (value == 0) return " 0 ";
  const Decimal d = RoundToSingle(std::fabs(value));
  return sign + (FitsPlain(d) ? Plain(d) : Scaled(d)) + " ";
}

void Printer::PrintText(const Text& text) {
  const size_t first_line = text.find('\n');
  const int width = static_cast<int>(
      first_line == Text::npos ? text.size() : first_line);
  if (column_ > 1 && column_ - 1 + width > kLineWidth) EndLine();
  console_.Write(text);
  const size_t last_line = text.rfind('\n');
  if (last_line == Text::npos) {
    column_ += static_cast<int>(text.size());
  } else {
    column_ = 1 + static_cast<int>(text.size() - last_line - 1);
  }
}

void Printer::PrintNumber(float value) { PrintText(FormatNumber(value)); }

// As BASIC's comma: always onwards to the next zone, and to a new line when
// that zone would not have its full 14 columns on this line.
void Printer::NextZone() {
  const int next = column_ + kZoneWidth - (column_ - 1) % kZoneWidth;
  if (next + kZoneWidth - 1 > kLineWidth) {
    EndLine();
    return;
  }
  console_.Write(Text(next - column_, ' '));
  column_ = next;
}

void Printer::EndLine() {
  console_.Write("\n");
  column_ = 1;
}

}  // namespace kavrin
