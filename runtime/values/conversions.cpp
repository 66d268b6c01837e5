// Numbers and texts: the atof/atoi-style readings of a string, the 10-significant-digit number text
// form, the integer text form and FormatNumber.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/values/rt_math.h"
#include "runtime/values/rt_string.h"

namespace kvn {
namespace {

// Counts space and the control characters from tab through carriage return as blanks, the same set
// isspace gives in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// FormatNumber's conversion buffer: 144 bytes, so at most 143 characters of output.
constexpr int kFormatBufferSize = 144;
// snprintf cuts longer output at this many characters and still writes the terminator.
constexpr int kFormatMaxWidth = kFormatBufferSize - 1;
constexpr int kFormatMaxDecimals = 100;

}  // namespace

// Reads the longest decimal number at the start, after any blanks; text with no digit before or
// after the point, such as "-", "." or "inf", reads as 0.
double ToNumber(const RtString& text) {
  const char* p = text.data;
  while (IsBlank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  for (; IsDigit(*p); ++p) ++digits;
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p) ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when at least one digit follows its optional sign: "2e+" reads as 2
  // and "2e+3" as 2000.
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (IsDigit(*exponent)) {
      for (p = exponent; IsDigit(*p); ++p) {
      }
    }
  }
  // Only the decimal prefix is handed to strtod, which would also read hexadecimal and "inf".
  const size_t size = static_cast<size_t>(p - start);
  char shortPrefix[64];
  if (size < sizeof shortPrefix) {
    std::memcpy(shortPrefix, start, size);
    shortPrefix[size] = 0;
    return std::strtod(shortPrefix, nullptr);
  }
  return std::strtod(std::string(start, size).c_str(), nullptr);
}

// Reads an optional sign and decimal digits after any blanks and stops at the first other
// character; text with no digits gives 0.
int32_t ToInteger(const RtString& text) {
  const char* p = text.data;
  while (IsBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // Stops as soon as the magnitude passes 2147483648, so the 64-bit sum never overflows and the
    // result saturates.
    if (magnitude > int64_t{INT32_MAX} + 1) return negative ? INT32_MIN : INT32_MAX;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // "-2147483648" gives INT32_MIN exactly, while "2147483648" gets through the loop and is clamped
  // here to INT32_MAX.
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

int NumberText(double value, char out[kNumberTextMax]) {
  int length = std::snprintf(out, kNumberTextMax, "%.10g", value);
  // Drops the sign of negative zero and negative NaN; moving length bytes also moves the
  // terminator, so "-0" becomes "0" with length 1.
  if (out[0] == '-' && (std::strcmp(out, "-0") == 0 || std::strcmp(out, "-nan") == 0)) {
    std::memmove(out, out + 1, static_cast<size_t>(length));
    --length;
  }
  return length;
}

int NumberTextLength(double value) {
  char text[kNumberTextMax];
  return NumberText(value, text);
}

int IntegerText(int32_t value, char out[kIntegerTextMax]) {
  char* end = std::to_chars(out, out + kIntegerTextMax - 1, value).ptr;  // 11 bytes always suffice
  *end = 0;
  return static_cast<int>(end - out);
}

int IntegerTextLength(int32_t value) {
  char text[kIntegerTextMax];
  return IntegerText(value, text);
}

RtString FormatNumber(double width, double decimals, double value) {
  // Width and decimals are truncated to integers and clamped; a negative width left-aligns in the
  // field as printf does, and width 4 with 0 decimals formats 7 as "   7".
  const int fieldWidth = std::clamp(TruncateToInt32(width), -kFormatMaxWidth, kFormatMaxWidth);
  const int precision = std::clamp(TruncateToInt32(decimals), 0, kFormatMaxDecimals);
  char buffer[kFormatBufferSize];
  std::snprintf(buffer, sizeof buffer, "%*.*f", fieldWidth, precision, value);
  return RtString(buffer);
}

}  // namespace kvn
