// The script string value RtString (a growable, always zero-terminated byte buffer whose empty state
// owns no storage) and its operation families: concatenation, comparison, numeric conversions and the
// text operations. Text is single-byte; nothing here knows about multi-byte characters.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvn {

namespace detail {
// The one shared empty buffer: a single zero byte that is never written and never released.
inline char sharedEmptyText[1] = {0};
}  // namespace detail

class RtString {
 public:
  // The data model. Read them freely; change them only through the operations below (or GetBuffer
  // followed by SyncLength). Invariants: data is never null, data[length] == 0, and
  // length < capacity whenever capacity > 0; capacity == 0 means data is the shared empty buffer.
  char* data;
  uint32_t capacity;
  uint32_t length;

  RtString() noexcept : data(detail::sharedEmptyText), capacity(0), length(0) {}
  RtString(const char* text);                   // NOLINT: texts convert implicitly, as in scripts
  RtString(const char* bytes, uint32_t count);  // exactly count bytes (zero bytes included)
  explicit RtString(int32_t value);             // decimal digits
  explicit RtString(double value);              // number text form (see NumberTextLength)
  RtString(const RtString& other);
  RtString(RtString&& other) noexcept;
  ~RtString();

  RtString& operator=(const RtString& other);
  RtString& operator=(RtString&& other) noexcept;
  RtString& operator=(const char* text);

  RtString& operator+=(const RtString& other) {
    Append(other.data, other.length);
    return *this;
  }
  RtString& operator+=(const char* text) {
    if (text != nullptr) Append(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
  }
  RtString& operator+=(int32_t value);  // its decimal digits
  RtString& operator+=(double value);   // its number text form; floats widen to double
  RtString& operator+=(char byte) {     // the byte itself
    Append(&byte, 1);
    return *this;
  }
  // Appends count bytes (zero bytes included); the bytes may lie inside this string. Inline while
  // they fit the capacity, which is most appends: scripts build text a piece at a time.
  void Append(const char* bytes, uint32_t count) {
    const uint32_t n = length + count;
    if (n >= length && (n < capacity || (capacity > 0 && uint64_t{n} + 1 < BlockBytes(capacity)))) [[likely]] {
      if (n >= capacity) capacity = GrownCapacity(n);
      std::memmove(data + length, bytes, count);
      data[n] = 0;
      length = n;
    } else {
      AppendGrowing(bytes, count);
    }
  }

  // Growth rule: nothing when n is 0 or capacity >= n + 1; otherwise the capacity becomes (n + 1)
  // rounded down to a multiple of 16, plus 16, and the old bytes are kept only with keepContent.
  // The length is never changed here.
  void Reserve(uint32_t n, bool keepContent);
  static constexpr uint32_t GrownCapacity(uint32_t n) { return ((n + 1) & ~15u) + 16; }
  // Reserve(n, true) and the buffer for direct writing; call SyncLength afterwards. With n == 0 on
  // an empty string this is the shared empty buffer, which must not be written.
  char* GetBuffer(uint32_t n);
  // length = bytes before the first zero byte within capacity; a buffer without a terminator gets
  // one in its last byte.
  void SyncLength();
  // Bytes before the first zero byte of data (not the length field).
  uint32_t Length() const;
  // Cuts to n bytes when 0 <= n < length; otherwise nothing.
  void Truncate(int32_t n);
  // Releases the storage: back to the empty state.
  void Clear();

  const char* c_str() const { return data; }
  bool empty() const { return length == 0; }

  friend void swap(RtString& a, RtString& b) noexcept {
    char* d = a.data;
    a.data = b.data;
    b.data = d;
    uint32_t c = a.capacity;
    a.capacity = b.capacity;
    b.capacity = c;
    uint32_t l = a.length;
    a.length = b.length;
    b.length = l;
  }

 private:
  // Bytes actually allocated for a capacity: the next power of two, so that a string appended to a
  // few bytes at a time moves to new storage once per doubling rather than every 16 bytes, while
  // its capacity still follows the growth rule. From 1 GB on, blocks are exact.
  static size_t BlockBytes(uint32_t capacity) { return capacity >= (1u << 30) ? capacity : std::bit_ceil(capacity); }
  void AppendGrowing(const char* bytes, uint32_t count);
  void Release();
};

// Element reset for arrays: empty, keeping any storage it owns.
inline void Reset(RtString& s) { s.Truncate(0); }

// ---- Concatenation: the text form of the left operand followed by that of the right ----------
// A text on the left needs an RtString on the right (a text plus a number is pointer arithmetic in
// C++): write RtString("SCORE ") + score. Floats widen to double.

RtString operator+(RtString left, const RtString& right);
RtString operator+(RtString left, const char* right);
RtString operator+(RtString left, int32_t right);
RtString operator+(RtString left, double right);
RtString operator+(const char* left, const RtString& right);
RtString operator+(int32_t left, const RtString& right);
RtString operator+(double left, const RtString& right);
RtString operator+(RtString left, char right) = delete;  // would append digits; use += for a byte

// ---- Comparison ------------------------------------------------------------------------------
// Strings and texts compare as zero-terminated byte texts (unsigned bytes, strcmp). Against a
// number the string side is converted first: ToNumber against a double or float, ToInteger
// against an int32; then the numbers are compared. == is declared with the string on the left only:
// C++ derives != and the reversed operand order from it.

// The strcmp result itself: negative, zero or positive.
int CompareText(const RtString& a, const RtString& b);
int CompareText(const RtString& a, const char* b);

bool operator==(const RtString& a, const RtString& b);
bool operator==(const RtString& a, const char* b);
bool operator==(const RtString& a, double b);
bool operator==(const RtString& a, int32_t b);

bool operator<(const RtString& a, const RtString& b);
bool operator>(const RtString& a, const RtString& b);
bool operator<=(const RtString& a, const RtString& b);
bool operator>=(const RtString& a, const RtString& b);
bool operator<(const RtString& a, const char* b);
bool operator>(const RtString& a, const char* b);
bool operator<=(const RtString& a, const char* b);
bool operator>=(const RtString& a, const char* b);
bool operator<(const char* a, const RtString& b);
bool operator>(const char* a, const RtString& b);
bool operator<=(const char* a, const RtString& b);
bool operator>=(const char* a, const RtString& b);
bool operator<(const RtString& a, double b);
bool operator>(const RtString& a, double b);
bool operator<=(const RtString& a, double b);
bool operator>=(const RtString& a, double b);
bool operator<(double a, const RtString& b);
bool operator>(double a, const RtString& b);
bool operator<=(double a, const RtString& b);
bool operator>=(double a, const RtString& b);
bool operator<(const RtString& a, int32_t b);
bool operator>(const RtString& a, int32_t b);
bool operator<=(const RtString& a, int32_t b);
bool operator>=(const RtString& a, int32_t b);
bool operator<(int32_t a, const RtString& b);
bool operator>(int32_t a, const RtString& b);
bool operator<=(int32_t a, const RtString& b);
bool operator>=(int32_t a, const RtString& b);

// ---- Conversions -----------------------------------------------------------------------------

// The C library's atof rules, decimal only: leading white space, then the longest prefix of sign,
// digits, point, digits, exponent; 0 when there is none. (No hexadecimal, "inf" or "nan" forms.)
double ToNumber(const RtString& text);
// The C library's atoi rules: white space, sign, decimal digits; values beyond the int32 range
// saturate at its ends.
int32_t ToInteger(const RtString& text);

// Number text form: 10 significant digits. Whole numbers print without a decimal point ("3",
// "-250", "0"); fractions without trailing zeros ("0.5", "0.3333333333"). A decimal exponent below
// -4 or above 9 switches to exponential form with a sign and at least two exponent digits: 1e10
// prints "1e+10", 1.5e15 "1.5e+15", 0.00001 "1e-05", 0.0001 "0.0001". Negative zero prints "0";
// infinities "inf" and "-inf", not-a-number "nan". Never longer than 17 bytes.
constexpr int kNumberTextMax = 24;                       // buffer size that always holds the form and its terminator
int NumberText(double value, char out[kNumberTextMax]);  // returns the length
int NumberTextLength(double value);
// Decimal digits of an int32 with a leading "-" when negative (at most 11 bytes).
constexpr int kIntegerTextMax = 12;
int IntegerText(int32_t value, char out[kIntegerTextMax]);  // returns the length
int IntegerTextLength(int32_t value);

// The value as the C conversion "%W.Df" with W = trunc(width) and D = trunc(decimals) (a negative
// width left-aligns, as in the pattern "%-5.2f"). The conversion runs in a 144-byte buffer: the
// width is clamped to -143 ... 143 and the decimals to 0 ... 100, and a result longer than 143
// characters (only a magnitude beyond 1e42 with many decimals) is cut at 143.
RtString FormatNumber(double width, double decimals, double value);

// ---- Text operations -------------------------------------------------------------------------
// Positions count from 0; out-of-range positions give empty results or -1, never an error.

// count bytes from start; a negative count means up to the end; empty when count <= 0,
// start < 0 or start >= length.
RtString Substring(const RtString& s, int32_t start, int32_t count);
// Copy without the leading (trailing) bytes that occur in set.
RtString TrimLeft(const RtString& s, const RtString& set);
RtString TrimRight(const RtString& s, const RtString& set);
// Copy with the ASCII letters changed; every other byte stays.
RtString ToUpper(const RtString& s);
RtString ToLower(const RtString& s);
// First occurrence of needle at or after start (a negative start searches from 0); -1 when none,
// when start >= the haystack's length, or when needle is empty.
int32_t FindFirst(const RtString& haystack, const RtString& needle, int32_t start);
// Last occurrence beginning at or before start; a negative start means haystack length - needle
// length. -1 when none.
int32_t FindLast(const RtString& haystack, const RtString& needle, int32_t start);
// Copy with every occurrence of find replaced, scanning left to right; the scan resumes after each
// inserted replacement, so a replacement is never searched again.
RtString Replace(const RtString& s, const RtString& find, const RtString& replacement);
// Pointer to the first byte of text that is (is not) in set, or null. Null texts give null.
const char* FindByteInSet(const char* text, const char* set);
const char* FindByteNotInSet(const char* text, const char* set);
// "%" and two hexadecimal digits become that byte, "+" a blank, a "%" without two hexadecimal
// digits is dropped together with the byte after it (if any); then Utf8ToLatin1.
RtString UrlDecode(const RtString& s);
// In place: two- and three-byte UTF-8 sequences become one byte when their code is below 256,
// else a blank; bytes below 128 stay; every other byte of 128 or more is dropped.
void Utf8ToLatin1(RtString& s);

}  // namespace kvn
