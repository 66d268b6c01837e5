/// The runtime's values: the script string RtString and its operations, numeric conversions, math and
/// random numbers, the error state LastError and the one way the program ends, data lists, and the
/// script array RtArray of up to four bounds-tested dimensions.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace kvn {

// ==== Strings ==============================================================================================

namespace detail {
// The one shared empty buffer: a single zero byte that is never written and never released.
inline char sharedEmptyText[1] = {0};
}  // namespace detail

/// The script string: a growable, always zero-terminated byte buffer; empty, it owns no storage.
class RtString {
 public:
  // The data model. Read them freely; change them only through the operations below (or GetBuffer
  // followed by SyncLength). Invariants: data is never null, data[length] == 0, and
  // length < capacity whenever capacity > 0; capacity == 0 means data is the shared empty buffer.
  char* data;         ///< the bytes and their terminator
  uint32_t capacity;  ///< bytes allocated at data; 0 for the shared empty buffer
  uint32_t length;    ///< bytes before the terminator

  RtString() noexcept : data(detail::sharedEmptyText), capacity(0), length(0) {}
  /// A copy of the zero-terminated text; a null text gives an empty string.
  RtString(const char* text);                   // NOLINT: texts convert implicitly, as in scripts
  RtString(const char* bytes, uint32_t count);  ///< exactly count bytes (zero bytes included)
  explicit RtString(int32_t value);             ///< decimal digits
  explicit RtString(double value);              ///< number text form (see NumberTextLength)
  RtString(const RtString& other);              ///< a copy
  /// Takes the other's storage, leaving it empty.
  RtString(RtString&& other) noexcept : data(other.data), capacity(other.capacity), length(other.length) {
    other.data = detail::sharedEmptyText;
    other.capacity = 0;
    other.length = 0;
  }
  ~RtString() {
    if (capacity != 0) Release();
  }

  RtString& operator=(const RtString& other);      ///< a copy
  RtString& operator=(RtString&& other) noexcept;  ///< takes the other's storage, leaving it empty
  RtString& operator=(const char* text);           ///< a copy of the text

  /// Appends the other string's bytes.
  RtString& operator+=(const RtString& other) {
    Append(other.data, other.length);
    return *this;
  }
  /// Appends the text; a null text appends nothing.
  RtString& operator+=(const char* text) {
    if (text != nullptr) Append(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
  }
  RtString& operator+=(int32_t value);  ///< its decimal digits
  RtString& operator+=(double value);   ///< its number text form; floats widen to double
  RtString& operator+=(char byte) {     ///< the byte itself
    Append(&byte, 1);
    return *this;
  }
  /// Appends count bytes (zero bytes included); the bytes may lie inside this string. Inline while
  /// they fit the capacity, which is most appends: scripts build text a piece at a time.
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

  /// Growth rule: nothing when n is 0 or capacity >= n + 1; otherwise the capacity becomes (n + 1)
  /// rounded down to a multiple of 16, plus 16, and the old bytes are kept only with keepContent.
  /// The length is never changed here.
  void Reserve(uint32_t n, bool keepContent);
  /// The capacity Reserve gives for n bytes and the terminator.
  static constexpr uint32_t GrownCapacity(uint32_t n) { return ((n + 1) & ~15u) + 16; }
  /// Reserve(n, true) and the buffer for direct writing; call SyncLength afterwards. With n == 0 on
  /// an empty string this is the shared empty buffer, which must not be written.
  char* GetBuffer(uint32_t n);
  /// length = bytes before the first zero byte within capacity; a buffer without a terminator gets
  /// one in its last byte.
  void SyncLength();
  /// Bytes before the first zero byte of data (not the length field).
  uint32_t Length() const;
  /// Cuts to n bytes when 0 <= n < length; otherwise nothing.
  void Truncate(int32_t n);
  /// Releases the storage: back to the empty state.
  void Clear();

  /// The bytes as a zero-terminated text.
  const char* c_str() const { return data; }
  /// Whether the length is 0.
  bool empty() const { return length == 0; }

  /// Exchanges the two strings' storage.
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
  // its capacity still follows the growth rule; and at least 64, so that a line joined from a few
  // pieces (a HUD text) is built in its first block. From 1 GB on, blocks are exact.
  static size_t BlockBytes(uint32_t capacity) {
    return capacity >= (1u << 30) ? capacity : std::max<size_t>(64, std::bit_ceil(capacity));
  }
  void AppendGrowing(const char* bytes, uint32_t count);
  void Release();
};

/// Empties the string for reuse as an array element, keeping its storage.
inline void Reset(RtString& s) { s.Truncate(0); }

// ---- Concatenation: the text form of the left operand followed by that of the right ----------
// A text on the left needs an RtString on the right (a text plus a number is pointer arithmetic in
// C++): write RtString("SCORE ") + score. Floats widen to double.

/// Concatenation: the text form of the left operand followed by that of the right.
RtString operator+(const RtString& left, const RtString& right);
RtString operator+(const RtString& left, const char* right);
RtString operator+(const RtString& left, int32_t right);
RtString operator+(const RtString& left, double right);
RtString operator+(const char* left, const RtString& right);
RtString operator+(int32_t left, const RtString& right);
RtString operator+(double left, const RtString& right);
/// Concatenation onto a temporary (each step of a chain such as RtString("A ") + x + " B"): appended in place.
inline RtString operator+(RtString&& left, const RtString& right) { return std::move(left += right); }
inline RtString operator+(RtString&& left, const char* right) { return std::move(left += right); }
inline RtString operator+(RtString&& left, int32_t right) { return std::move(left += right); }
inline RtString operator+(RtString&& left, double right) { return std::move(left += right); }
RtString operator+(const RtString& left, char right) = delete;  // would append digits; use += for a byte
RtString operator+(RtString&& left, char right) = delete;

// ---- Comparison ------------------------------------------------------------------------------
// Strings and texts compare as zero-terminated byte texts (unsigned bytes, strcmp). Against a
// number the string side is converted first: ToNumber against a double or float, ToInteger
// against an int32; then the numbers are compared. == is declared with the string on the left only:
// C++ derives != and the reversed operand order from it.

/// The byte-wise comparison of the two texts: negative, zero or positive.
int CompareText(const RtString& a, const RtString& b);
/// CompareText against a C text.
int CompareText(const RtString& a, const char* b);

/// Equality with a string, a text, or a number (the string converted first).
bool operator==(const RtString& a, const RtString& b);
bool operator==(const RtString& a, const char* b);
bool operator==(const RtString& a, double b);
bool operator==(const RtString& a, int32_t b);

/// Order against a string, a text, or a number (the string converted first).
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
/// The number at the start of the text by the C library's atof rules; 0 when there is none.
double ToNumber(const RtString& text);
// The C library's atoi rules: white space, sign, decimal digits; values beyond the int32 range
// saturate at its ends.
/// The integer at the start of the text by the C library's atoi rules, saturating; 0 when there is none.
int32_t ToInteger(const RtString& text);

// Number text form: 10 significant digits. Whole numbers print without a decimal point ("3",
// "-250", "0"); fractions without trailing zeros ("0.5", "0.3333333333"). A decimal exponent below
// -4 or above 9 switches to exponential form with a sign and at least two exponent digits: 1e10
// prints "1e+10", 1.5e15 "1.5e+15", 0.00001 "1e-05", 0.0001 "0.0001". Negative zero prints "0";
// infinities "inf" and "-inf", not-a-number "nan". Never longer than 17 bytes.
constexpr int kNumberTextMax = 24;  ///< buffer size that always holds the form and its terminator
/// Writes the number's text form (10 significant digits) into out; returns its length.
int NumberText(double value, char out[kNumberTextMax]);
/// The length of the number's text form.
int NumberTextLength(double value);
// Decimal digits of an int32 with a leading "-" when negative (at most 11 bytes).
/// Buffer size that always holds an integer's text form and its terminator.
constexpr int kIntegerTextMax = 12;
/// Writes the integer's decimal digits into out; returns their length.
int IntegerText(int32_t value, char out[kIntegerTextMax]);
/// The length of the integer's decimal digits.
int IntegerTextLength(int32_t value);

inline RtString& RtString::operator+=(int32_t value) {
  char text[kIntegerTextMax];
  Append(text, static_cast<uint32_t>(IntegerText(value, text)));
  return *this;
}

inline RtString& RtString::operator+=(double value) {
  char text[kNumberTextMax];
  Append(text, static_cast<uint32_t>(NumberText(value, text)));
  return *this;
}

// The value as the C conversion "%W.Df" with W = trunc(width) and D = trunc(decimals) (a negative
// width left-aligns, as in the pattern "%-5.2f"). The conversion runs in a 144-byte buffer: the
// width is clamped to -143 ... 143 and the decimals to 0 ... 100, and a result longer than 143
// characters (only a magnitude beyond 1e42 with many decimals) is cut at 143.
/// The value formatted as "%W.Df" with W = width and D = decimals (limited to 143 characters).
RtString FormatNumber(double width, double decimals, double value);

// ---- Text operations -------------------------------------------------------------------------
// Positions count from 0; out-of-range positions give empty results or -1, never an error.

// count bytes from start; a negative count means up to the end; empty when count <= 0,
// start < 0 or start >= length.
/// count bytes of s from start (count < 0: to the end); "" when start or count are out of range.
RtString Substring(const RtString& s, int32_t start, int32_t count);
/// A copy without the leading bytes that occur in set.
RtString TrimLeft(const RtString& s, const RtString& set);
/// A copy without the trailing bytes that occur in set.
RtString TrimRight(const RtString& s, const RtString& set);
/// A copy with the ASCII letters in upper case.
RtString ToUpper(const RtString& s);
/// A copy with the ASCII letters in lower case.
RtString ToLower(const RtString& s);
// First occurrence of needle at or after start (a negative start searches from 0); -1 when none,
// when start >= the haystack's length, or when needle is empty.
/// The position of the first needle at or after start; -1 when there is none.
int32_t FindFirst(const RtString& haystack, const RtString& needle, int32_t start);
// Last occurrence beginning at or before start; a negative start means haystack length - needle
// length. -1 when none.
/// The position of the last needle beginning at or before start; -1 when there is none.
int32_t FindLast(const RtString& haystack, const RtString& needle, int32_t start);
// Copy with every occurrence of find replaced, scanning left to right; the scan resumes after each
// inserted replacement, so a replacement is never searched again.
/// A copy with every occurrence of find replaced, left to right.
RtString Replace(const RtString& s, const RtString& find, const RtString& replacement);
/// The first byte of text that is in set, or null.
const char* FindByteInSet(const char* text, const char* set);
/// The first byte of text that is not in set, or null.
const char* FindByteNotInSet(const char* text, const char* set);
// "%" and two hexadecimal digits become that byte, "+" a blank, a "%" without two hexadecimal
// digits is dropped together with the byte after it (if any); then Utf8ToLatin1.
/// The text with "%xx" and "+" decoded, then turned from UTF-8 into Latin-1.
RtString UrlDecode(const RtString& s);
// In place: two- and three-byte UTF-8 sequences become one byte when their code is below 256,
// else a blank; bytes below 128 stay; every other byte of 128 or more is dropped.
/// Turns the UTF-8 sequences of the text into Latin-1 bytes in place (a blank where there is none).
void Utf8ToLatin1(RtString& s);

// ==== Math, truncation and random numbers ==================================================================

// Truncation toward zero; values beyond the int32 range saturate at its ends, and not-a-number
// gives INT32_MIN (never a valid index, extent or slot).
/// A script number truncated toward zero, saturating at the int32 range; INT32_MIN for not-a-number.
constexpr int32_t TruncateToInt32(double value) {
  if (value >= 2147483647.0) return INT32_MAX;
  if (value > -2147483649.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

/// The sine of an angle in degrees.
double Sin(double degrees);
/// The cosine of an angle in degrees.
double Cos(double degrees);
/// The tangent of an angle in degrees.
double Tan(double degrees);
/// The angle of (x, y) in degrees.
double ATan2(double y, double x);
/// The arc sine in degrees; 90 for x >= 1, -90 for x <= -1.
double ASin(double x);
/// The arc cosine in degrees; 0 for x >= 1, 180 for x <= -1.
double ACos(double x);
/// The square root.
double Sqrt(double x);
/// The natural logarithm.
double Log(double x);
/// x to the power y.
double Pow(double x, double y);
/// The floating-point remainder of x / y; 0 when y is 0.
double FMod(double x, double y);
// Truncating remainder with the sign of a; 0 when b is 0 (and for INT32_MIN % -1, whose quotient
// does not exist in 32 bits).
/// The truncating remainder of a / b with the sign of a; 0 when b is 0.
int32_t IntMod(int32_t a, int32_t b);

// Seeds the ISAAC generator; the same seed gives the same sequence. Before any seeding the
// generator behaves as if seeded with 0.
/// Seeds the random number generator; the same seed gives the same sequence.
void SeedRandom(int32_t seed);
/// A random integer from 0 to n inclusive; 0 when n <= 0.
int32_t RandomInt(int32_t n);

// ==== Error state, program end and data lists ==============================================================

/// Error codes of LastError and their texts (ErrorText).
enum ErrorCode : int32_t {
  kErrorSuccess = 0,         // "success"
  kErrorNoSuchFile = 3,      // "no such file"
  kErrorOutOfMemory = 7,     // "out of memory"; also channel, font and sound slot numbers out of range
  kErrorMultiDimAppend = 8,  // appending to an array of more than one dimension ("unknown error")
  kErrorOutOfBounds = 9,     // "out of bounds"
  kErrorOutOfData = 20,      // "out of data"
  kErrorAssertion = 21,      // a failed assertion ("unknown error")
};

/// The runtime error state: the last error code and the script positions.
struct LastErrorRecord {
  int32_t code = 0;         ///< the last error code; 0 means success
  int32_t errorLine = 0;    ///< currentLine when the code was recorded
  int32_t currentLine = 0;  ///< script position marker (SetScriptPosition)
  int32_t positionTag = 0;  ///< second value of SetScriptPosition, reported at the end in debug mode
};

/// The error state that runtime operations set on failure, kept across runs for the end report.
LastErrorRecord& LastError();

/// Records the error code in LastError with the current script line.
void SetLastError(int32_t code);
/// Sets LastError's code to 0 (success).
void ClearLastError();
/// Records the script position (tag and line) that errors and the end report name.
void SetScriptPosition(int32_t tag, int32_t line);
/// LastError's code as at least four digits and its text, e.g. "0009 out of bounds".
RtString ErrorText();

// Ends the program through the installed end handler (for a started runtime: the debug-mode end
// report, the orderly shutdown, "exit" on standard output and the status ProgramExitStatus gives).
// It returns (at once) only when an end is already under way; the caller then continues without a
// valid result.
/// Ends the program through the installed end handler; returns at once only when an end is under way.
void EndProgram();
// The fatal errors (a failed array access, exhausted memory or data, a misused file channel, a failed
// assertion) and a program that cannot go on end this way. The exit status stays 0 unless the
// environment variable KVN_ERROR_STATUS is 1 (see ProgramExitStatus).
/// Records the error code and ends the program as an end on an error; returns at once only when an end is under way.
void EndProgramOnError(int32_t code);
// Scripts and CI that run a program want to know that it failed: with KVN_ERROR_STATUS=1 an end on
// an error exits with its code (3, 7, 9, 20, 21, ...; 1 for a code outside 1 to 255), any other end
// with 0.
/// The exit status of the program's end: 0, or the error code of an end on an error when KVN_ERROR_STATUS=1.
int32_t ProgramExitStatus();
/// The script's end statement: clears LastError, then EndProgram.
void EndScript();
// Nothing when value is nonzero; otherwise "Assertion: Value = 0\n" to DebugText, code 21 and
// EndProgram.
/// Nothing for a nonzero value; for 0 writes "Assertion: Value = 0", sets code 21 and ends the program.
void Assert(double value);

/// Writes "TX" and the text to the debugger output, only when a debugger is attached.
void DebugText(const RtString& text);
/// Writes the text unchanged to standard output.
void StandardOutputText(const RtString& text);
/// Writes the text unchanged to standard error.
void StandardErrorText(const RtString& text);

// ---- Data lists ------------------------------------------------------------------------------

// One item of a script data list: a number or a text. Lists are static tables:
//   static const DataItem kLevels[] = {3, 2.5, "MAZE"};
/// One item of a script data list: a number or a text.
struct DataItem {
  /// A number item.
  constexpr DataItem(int value) : number(value) {}
  /// A number item.
  constexpr DataItem(double value) : number(value) {}
  /// A text item; a null text is the empty text.
  constexpr DataItem(const char* value) : text(value != nullptr ? value : "") {}
  double number = 0;           ///< the number of a number item
  const char* text = nullptr;  ///< null for a number item
};

/// Makes the data list current, its first item the next one read.
void RestoreData(const DataItem* items, int32_t count);
/// RestoreData of a whole static list.
template <int32_t N>
void RestoreData(const DataItem (&items)[N]) {
  RestoreData(items, N);
}
// Each read takes the next item: a number item as it is (truncated toward zero for ReadInteger, its
// number text form for ReadString), a text item through ToNumber / ToInteger or as it is. With no
// current list or past its last item: code 20 and EndProgram (then 0 or an empty string).
/// The next data item as a number; past the list's end code 20 and the program ends.
double ReadNumber();
/// The next data item as an integer; past the list's end code 20 and the program ends.
int32_t ReadInteger();
/// The next data item as a string; past the list's end code 20 and the program ends.
RtString ReadString();

// ==== Arrays ===============================================================================================

// Element reset rules. Records get theirs from a Reset(Record&) overload found beside the record
// (field by field: numbers 0, strings empty); a record without one is assigned Record{}.
/// Zeroes a number element.
inline void Reset(double& value) { value = 0; }
/// Zeroes an integer element.
inline void Reset(int32_t& value) { value = 0; }

// A script number used as an index or extent: truncated toward zero (rt_math.h TruncateToInt32),
// integers beyond the int32 range saturate.
/// A script number used as an array index or extent, truncated toward zero.
struct ArrayIndex {
  /// The number truncated toward zero.
  template <class N>
  requires std::is_arithmetic_v<N>
  constexpr ArrayIndex(N number) : value(Convert(number)) {}  // NOLINT: implicit by design
  int32_t value;                                              ///< the index

 private:
  template <class N>
  static constexpr int32_t Convert(N number) {
    if constexpr (std::is_floating_point_v<N>) {
      return TruncateToInt32(static_cast<double>(number));
    } else if constexpr (std::is_signed_v<N>) {
      return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
    } else {
      return static_cast<int32_t>(std::min<uint64_t>(number, INT32_MAX));
    }
  }
};

template <class T>
struct RtArray;

namespace detail {

// What can index an array: a script number or an integer (whatever converts to an ArrayIndex).
template <class N>
concept Index = std::is_convertible_v<N, ArrayIndex>;

// The index of a number for the inline bounds test: truncated toward zero within the int32 range,
// and beyond it (or not a number) a value that fails every bounds test. The failure path gives the
// bounds report the saturated index of ArrayIndex instead. For a floating-point number this is the
// processor's own conversion, which yields INT32_MIN there, without a branch (see At).
template <class N>
int32_t HotIndex(N number) {
  if constexpr (std::is_floating_point_v<N>) {
#if defined(__x86_64__) && defined(__GNUC__)
    int32_t index;
    asm("cvttsd2si %1, %0" : "=r"(index) : "x"(static_cast<double>(number)));
    return index;
#else
    const double value = static_cast<double>(number);
    return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : INT32_MIN;
#endif
  } else {
    return ArrayIndex(number).value;
  }
}

template <class T>
void ResetElement(T& element) {
  if constexpr (requires { Reset(element); }) {
    Reset(element);
  } else {
    element = T{};
  }
}

// Numbers and integers: (n rounded down to a multiple of 8) + 8. Strings and records: 0 for no
// element, else (n rounded down to a multiple of 64) + 64.
template <class T>
constexpr int32_t RoundedCapacity(int32_t n) {
  if constexpr (std::is_arithmetic_v<T>) {
    return (n & ~7) + 8;
  } else {
    return n == 0 ? 0 : (n & ~63) + 64;
  }
}

// Largest element count whose rounded capacity still fits an int32.
constexpr int64_t kMaxArrayElements = INT32_MAX - 64;

// Writes "bounds: [  10]" and "access: [  12]" (debugger output first, when one is attached, then
// standard error).
void WriteBoundsReport(const int32_t extents[4], const int32_t indices[4]);

// The element a failed access yields while an end is under way: one of each element type, made on
// first need and kept for the process, so that two failed accesses in one expression, even of two
// types, never hand out an element that is gone.
struct ScratchElement {
  virtual ~ScratchElement() = default;
};
template <class T>
struct TypedScratchElement final : ScratchElement {
  T element{};
};
// The address that names the element type T among the scratch elements.
template <class T>
inline constexpr char kScratchKey = 0;
// The process's scratch element named by key, made by make the first time.
ScratchElement& ScratchElementFor(const void* key, ScratchElement* (*make)());

// The extents of the array and the indices of an access that failed, converted but with the first
// one not yet counted from the end.
struct FailedIndices {
  int32_t extents[4];
  int32_t indices[4];
};

// Reports, records error 9 and ends the program; when an end is already under way, a freshly reset
// scratch element. Out of line and cold, so that each inline access is only its comparisons; handed
// copies, so that an access does not publish the array's address. noexcept matters to the speed of
// every access: without it the call's exception path keeps floating-point values that live across an
// access out of their registers in the caller's loops.
template <class T>
[[gnu::noinline, gnu::cold]] T& FailedAccess(FailedIndices failed) noexcept;

}  // namespace detail

/// The script array: up to four dimensions over one block, the first index fastest, every access bounds-tested.
template <class T>
struct RtArray {
  T* data = nullptr;       ///< the elements, the first index fastest
  int32_t stride1 = 0;     ///< element distance of the second index: dim0
  int32_t stride2 = 0;     ///< of the third: dim0 * dim1
  int32_t stride3 = 0;     ///< of the fourth: dim0 * dim1 * dim2
  int32_t dim0 = 0;        ///< extents; dim1..dim3 as dimensioned, 0 when the index is not used
  int32_t dim1 = 0;        ///< see dim0
  int32_t dim2 = 0;        ///< see dim0
  int32_t dim3 = 0;        ///< see dim0
  int32_t count = 0;       ///< dim0 * max(1, dim1) * max(1, dim2) * max(1, dim3)
  int32_t dimensions = 0;  ///< 0 ... 4
  int32_t capacity = 0;    ///< elements allocated at data

  RtArray() = default;
  /// A copy of the other array's dimensions and elements.
  RtArray(const RtArray& other) { CopyArray(*this, other); }
  /// Takes the other array's elements, leaving it empty.
  RtArray(RtArray&& other) noexcept { TakeOver(other); }
  /// A copy of the other array's dimensions and elements.
  RtArray& operator=(const RtArray& other) {
    CopyArray(*this, other);
    return *this;
  }
  /// Takes the other array's elements, leaving it empty.
  RtArray& operator=(RtArray&& other) noexcept {
    if (this != &other) {
      delete[] data;
      TakeOver(other);
    }
    return *this;
  }
  ~RtArray() { delete[] data; }

  /// Bounds-tested element: a(i0), a(i0, i1), ... with numbers (truncated toward zero) or integers.
  /// A negative first index counts from the end. A failed access reports, records error 9 and ends
  /// the program; when an end is already under way it yields a freshly reset scratch element of
  /// this kind instead (writes to it are lost).
  template <detail::Index I0, detail::Index I1 = int32_t, detail::Index I2 = int32_t, detail::Index I3 = int32_t>
  T& operator()(I0 i0, I1 i1 = 0, I2 i2 = 0, I3 i3 = 0) {
    return At(i0, i1, i2, i3);
  }
  /// Bounds-tested element of a constant array, as above.
  template <detail::Index I0, detail::Index I1 = int32_t, detail::Index I2 = int32_t, detail::Index I3 = int32_t>
  const T& operator()(I0 i0, I1 i1 = 0, I2 i2 = 0, I3 i3 = 0) const {
    return const_cast<RtArray*>(this)->At(i0, i1, i2, i3);
  }

  /// The bounds-tested element, as operator() gives it. The test of data against null is left out:
  /// dimensioning sets a positive dim0 only together with a block, so i0 < dim0 already fails
  /// wherever data is null.
  template <detail::Index I0, detail::Index I1, detail::Index I2, detail::Index I3>
  T& At(I0 number0, I1 number1, I2 number2, I3 number3) {
    // Written for loops full of accesses. The fields are read before anything else, and the hot path
    // has no branch that joins it again (only the failure path leaves it): so the compiler keeps the
    // fields, and what an index that does not change contributes, in registers across a loop. With
    // either rule broken it reads the fields again on every access, as the call on the failure path
    // might have changed them.
    T* const block = data;
    const int32_t e0 = dim0, e1 = dim1, e2 = dim2, e3 = dim3, s1 = stride1, s2 = stride2, s3 = stride3;
    const int32_t first = detail::HotIndex(number0);
    const int32_t i0 = first < 0 ? first + e0 : first;
    const int32_t i1 = detail::HotIndex(number1), i2 = detail::HotIndex(number2), i3 = detail::HotIndex(number3);
    // An unused dimension (extent 0) takes only the index 0: its extent counts as 1.
    if (!IndexFits(i0, e0) || !IndexFits(i1, std::max(e1, 1)) || !IndexFits(i2, std::max(e2, 1)) ||
        !IndexFits(i3, std::max(e3, 1))) [[unlikely]] {
      return detail::FailedAccess<T>({{e0, e1, e2, e3},
                                      {ArrayIndex(number0).value, ArrayIndex(number1).value, ArrayIndex(number2).value,
                                       ArrayIndex(number3).value}});
    }
    // Every index is now known to be non-negative: unsigned, so that no sign extension is needed.
    return block[Unsigned(i3) * Unsigned(s3) + Unsigned(i2) * Unsigned(s2) + Unsigned(i1) * Unsigned(s1) +
                 Unsigned(i0)];
  }

  /// The elements of the first dimension (sorting works on these).
  T* begin() { return data; }
  /// The end of the elements of the first dimension.
  T* end() { return data + (data != nullptr ? dim0 : 0); }

  /// Takes the other array's elements and dimensions, leaving it empty.
  void TakeOver(RtArray& other) noexcept {
    data = std::exchange(other.data, nullptr);
    stride1 = std::exchange(other.stride1, 0);
    stride2 = std::exchange(other.stride2, 0);
    stride3 = std::exchange(other.stride3, 0);
    dim0 = std::exchange(other.dim0, 0);
    dim1 = std::exchange(other.dim1, 0);
    dim2 = std::exchange(other.dim2, 0);
    dim3 = std::exchange(other.dim3, 0);
    count = std::exchange(other.count, 0);
    dimensions = std::exchange(other.dimensions, 0);
    capacity = std::exchange(other.capacity, 0);
  }

 private:
  static size_t Unsigned(int32_t n) { return static_cast<uint32_t>(n); }
  // 0 <= index < extent, as one unsigned comparison.
  static bool IndexFits(int32_t index, int32_t extent) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(extent);
  }
};

/// The address of the bounds-tested element; out of bounds reports, sets code 9 and ends the program.
template <class T>
T* ArrayElement(RtArray<T>& array, ArrayIndex i0, ArrayIndex i1 = 0, ArrayIndex i2 = 0, ArrayIndex i3 = 0) {
  return &array.At(i0.value, i1.value, i2.value, i3.value);
}

/// Writes the bounds report of a failed access to the debugger output and standard error.
template <class T>
void ReportBoundsError(const RtArray<T>& array, int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) {
  const int32_t extents[4] = {array.dim0, array.dim1, array.dim2, array.dim3};
  const int32_t indices[4] = {i0, i1, i2, i3};
  detail::WriteBoundsReport(extents, indices);
}

// Dimensions the array and resets the elements in use. The block is reused when the new count fits
// and e0 > 0; otherwise it is released and a new one of the rounded capacity is made. Negative
// extents count as 0. A block that cannot be had (or a count beyond the int32 range) records error 7
// and ends the program; the array is then left empty.
/// Dimensions the array (up to four extents) with reset elements; code 7 and the program ends without memory.
template <class T>
void DimArray(RtArray<T>& array, ArrayIndex e0, ArrayIndex e1 = 0, ArrayIndex e2 = 0, ArrayIndex e3 = 0) {
  const int32_t x0 = std::max(e0.value, 0);
  const int32_t x1 = std::max(e1.value, 0);
  const int32_t x2 = std::max(e2.value, 0);
  const int32_t x3 = std::max(e3.value, 0);
  int64_t n = x0;
  for (int32_t extent : {x1, x2, x3}) {
    n *= std::max(extent, 1);
    if (n > detail::kMaxArrayElements) break;
  }
  if (n > detail::kMaxArrayElements || x0 == 0 || n > array.capacity) {
    delete[] std::exchange(array.data, nullptr);
    array = RtArray<T>();
    const int32_t capacity = n > detail::kMaxArrayElements ? 0 : detail::RoundedCapacity<T>(static_cast<int32_t>(n));
    if (capacity > 0) array.data = new (std::nothrow) T[static_cast<size_t>(capacity)]();
    if (n > detail::kMaxArrayElements || (capacity > 0 && array.data == nullptr)) {
      EndProgramOnError(kErrorOutOfMemory);
      return;
    }
    array.capacity = capacity;
  } else {
    for (int64_t i = 0; i < n; ++i) detail::ResetElement(array.data[i]);
  }
  array.dim0 = x0;
  array.dim1 = x1;
  array.dim2 = x2;
  array.dim3 = x3;
  array.stride1 = x0;
  array.stride2 = x1 * x0;
  array.stride3 = x1 * x0 * x2;
  array.count = static_cast<int32_t>(n);
  array.dimensions = x3 != 0 ? 4 : x2 != 0 ? 3 : x1 != 0 ? 2 : x0 > 0 ? 1 : 0;
}

/// Extent which (0 to 3) of the array, else 0.
template <class T>
int32_t ArrayExtent(const RtArray<T>& array, ArrayIndex which) {
  switch (which.value) {
    case 0: return array.dim0;
    case 1: return array.dim1;
    case 2: return array.dim2;
    case 3: return array.dim3;
    default: return 0;
  }
}

/// Dimensions target like source and copies its elements.
template <class T>
void CopyArray(RtArray<T>& target, const RtArray<T>& source) {
  if (&target == &source) return;
  DimArray(target, source.dim0, source.dim1, source.dim2, source.dim3);
  if (target.data == nullptr || source.data == nullptr) return;
  std::copy(source.data, source.data + std::min(target.count, source.count), target.data);
}

// Re-dimensions, keeping every element whose indices exist in both shapes (all four indices, for
// every element kind); the others start reset. A first extent below 1 empties the shape but keeps
// the block.
/// Re-dimensions the array keeping the elements whose indices exist in both shapes.
template <class T>
void ResizeArray(RtArray<T>& array, ArrayIndex e0, ArrayIndex e1 = 0, ArrayIndex e2 = 0, ArrayIndex e3 = 0) {
  if (e0.value < 1) {
    array.stride1 = array.stride2 = array.stride3 = 0;
    array.dim0 = array.dim1 = array.dim2 = array.dim3 = 0;
    array.count = array.dimensions = 0;
    return;
  }
  RtArray<T> resized;
  DimArray(resized, e0, e1, e2, e3);
  if (resized.data == nullptr) return;  // not allocatable, and an end is under way
  if (array.data != nullptr) {
    const int32_t n0 = std::min(array.dim0, resized.dim0);
    const int32_t n1 = std::min(std::max(array.dim1, 1), std::max(resized.dim1, 1));
    const int32_t n2 = std::min(std::max(array.dim2, 1), std::max(resized.dim2, 1));
    const int32_t n3 = std::min(std::max(array.dim3, 1), std::max(resized.dim3, 1));
    for (int32_t i3 = 0; i3 < n3; ++i3) {
      for (int32_t i2 = 0; i2 < n2; ++i2) {
        for (int32_t i1 = 0; i1 < n1; ++i1) {
          const T* from = array.data + i1 * array.stride1 + i2 * array.stride2 + i3 * array.stride3;
          T* to = resized.data + i1 * resized.stride1 + i2 * resized.stride2 + i3 * resized.stride3;
          std::copy(from, from + n0, to);
        }
      }
    }
  }
  array = std::move(resized);
}

/// Dimensions the array to n elements taken from values.
template <class T>
void DimArrayFromList(RtArray<T>& array, ArrayIndex n, const T* values) {
  DimArray(array, n);
  for (int32_t i = 0; i < array.dim0; ++i) array(i) = values[i];
}

namespace detail {

// The order without a callback. A record is ordered by its first field, which must be a number: in
// a standard-layout record the first field shares the record's address.
template <class T>
double DefaultCompare(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, RtString>) {
    return CompareText(a, b);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return a < b ? -1 : (b < a ? 1 : 0);
  } else {
    static_assert(std::is_standard_layout_v<T> && sizeof(T) >= sizeof(double),
                  "a record sorted without a callback must be a plain struct whose first field is a double");
    const double ka = *reinterpret_cast<const double*>(&a);
    const double kb = *reinterpret_cast<const double*>(&b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
  }
}

// The partition sort over the inclusive range [first, last]. The pivot is the element at last,
// referenced in place, and the right cursor moves up towards it; these give the order of equal
// elements that scripts depend on. Both cursors stay inside the range whatever the callback
// returns. The larger part is handled by the loop so the recursion depth stays logarithmic (the
// two parts are disjoint, so the order of handling them does not change the result).
template <class T, class Compare>
void SortRange(T* elements, int32_t first, int32_t last, Compare& compare) {
  auto order = [&compare](const T& a, const T& b) { return TruncateToInt32(static_cast<double>(compare(a, b))); };
  while (first < last) {
    const T& pivot = elements[last];
    int32_t i = first;
    int32_t j = last;
    do {
      while (i < last && order(elements[i], pivot) < 0) ++i;
      while (j < last && order(elements[j], pivot) > 0) ++j;
      if (i <= j) {
        using std::swap;
        swap(elements[i], elements[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - first < last - i) {
      if (first < j) SortRange(elements, first, j, compare);
      first = i;
    } else {
      if (i < last) SortRange(elements, i, last, compare);
      last = j;
    }
  }
}

}  // namespace detail

// Sorts the elements of the first dimension in ascending order of compare(a, b), a callable of two
// elements returning a number that is truncated toward zero (so 0.7 counts as equal). Without a
// callback (or with a null function pointer): numbers and integers by value, strings by byte order,
// records by their first field, which must be a double.
/// Sorts the first dimension in ascending order of compare(a, b) (null: by value).
template <class T, class Compare>
void SortArray(RtArray<T>& array, Compare compare) {
  if (array.data == nullptr || array.dim0 < 2) return;
  if constexpr (std::is_pointer_v<Compare> || std::is_null_pointer_v<Compare>) {
    if (compare == nullptr) {
      auto byDefault = detail::DefaultCompare<T>;
      detail::SortRange(array.data, 0, array.dim0 - 1, byDefault);
      return;
    }
  }
  if constexpr (!std::is_null_pointer_v<Compare>) detail::SortRange(array.data, 0, array.dim0 - 1, compare);
}

/// Sorts the first dimension by value (records by their first field).
template <class T>
void SortArray(RtArray<T>& array) {
  SortArray(array, nullptr);
}

namespace detail {

template <class T>
T& FailedAccess(FailedIndices failed) noexcept {
  if (failed.indices[0] < 0) failed.indices[0] += failed.extents[0];
  WriteBoundsReport(failed.extents, failed.indices);
  EndProgramOnError(kErrorOutOfBounds);
  ScratchElement& made =
      ScratchElementFor(&kScratchKey<T>, []() -> ScratchElement* { return new TypedScratchElement<T>; });
  T& scratch = static_cast<TypedScratchElement<T>&>(made).element;
  ResetElement(scratch);
  return scratch;
}

}  // namespace detail

}  // namespace kvn
