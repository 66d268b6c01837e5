// RtString storage (the 16-byte growth rule and the shared empty buffer), assignment, appending,
// concatenation and comparison.
#include "runtime/values/rt_string.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kvn {
namespace {

// Largest byte count whose rounded capacity still fits in 32 bits.
constexpr uint32_t kMaxStringBytes = UINT32_MAX - 32;

// Null and the shared empty buffer are never freed; every other data pointer is a malloc block
// owned by this string.
bool IsShared(const char* data) { return data == detail::sharedEmptyText || data == nullptr; }

}  // namespace

// ---- Storage ---------------------------------------------------------------------------------

void RtString::Reserve(uint32_t n, bool keepContent) {
  // Capacity counts the terminator, so a capacity of 32 holds 31 bytes: n of 31 returns here and n
  // of 32 grows the block.
  if (n == 0 || (capacity > 0 && capacity - 1 >= n)) return;
  if (n > kMaxStringBytes) throw std::bad_alloc();
  const uint32_t newCapacity = GrownCapacity(n);
  const size_t bytes = BlockBytes(newCapacity);
  // When the new capacity needs the same number of block bytes as the current one, the block is
  // kept without a copy and only the capacity field changes.
  if (!IsShared(data) && bytes == BlockBytes(capacity)) {
    if (!keepContent) std::memset(data, 0, 4);  // the block already holds the larger capacity
  } else {
    // malloc, copy and free rather than realloc: the allocator serves small blocks much faster that way.
    char* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    // Only the first length bytes are copied and then terminated; otherwise the first four bytes
    // are zeroed so the new block reads as empty.
    if (keepContent && length != 0) {
      std::memcpy(block, data, length);
      block[length] = 0;
    } else {
      std::memset(block, 0, 4);
    }
    // Release comes after the copy because data still points at the old block; it also sets
    // capacity to 0 before the line below sets the new value.
    Release();
    data = block;
  }
  capacity = newCapacity;
}

void RtString::Release() {
  if (!IsShared(data)) std::free(data);
  data = detail::sharedEmptyText;
  capacity = 0;
}

// Callers write up to n bytes into the returned buffer and then call SyncLength to bring the
// length up to date.
char* RtString::GetBuffer(uint32_t n) {
  Reserve(n, true);
  return data;
}

void RtString::SyncLength() {
  if (capacity == 0) {
    length = 0;
    return;
  }
  // The length becomes the offset of the first zero byte within the capacity; a buffer with no
  // zero byte is cut to capacity minus one by terminating its last byte.
  const void* zero = std::memchr(data, 0, capacity);
  if (zero != nullptr) {
    length = static_cast<uint32_t>(static_cast<const char*>(zero) - data);
  } else {
    data[capacity - 1] = 0;
    length = capacity - 1;
  }
}

// Counts up to the first zero byte instead of reading the length field.
uint32_t RtString::Length() const { return static_cast<uint32_t>(std::strlen(data)); }

void RtString::Truncate(int32_t n) {
  // Only shortens: a negative n, or one at or past the length, leaves the string unchanged.
  if (n >= 0 && static_cast<uint32_t>(n) < length) {
    data[n] = 0;
    length = static_cast<uint32_t>(n);
  }
}

// Gives the block back, unlike assigning an empty string, which keeps the block.
void RtString::Clear() {
  Release();
  length = 0;
}

// ---- Construction and assignment -------------------------------------------------------------

RtString::RtString(const char* text) : RtString() {
  if (text != nullptr) Append(text, static_cast<uint32_t>(std::strlen(text)));
}

RtString::RtString(const char* bytes, uint32_t count) : RtString() {
  if (bytes != nullptr) Append(bytes, count);
}

RtString::RtString(int32_t value) : RtString() {
  // 15 bytes hold any int32 text with its sign; the text is written straight into the buffer, and
  // SyncLength then finds its length.
  Reserve(15, false);
  IntegerText(value, data);
  SyncLength();
}

RtString::RtString(double value) : RtString() {
  Reserve(63, false);
  // The %.10g text is written straight into a block with room for 63 bytes, and SyncLength then
  // reads its length.
  NumberText(value, data);
  SyncLength();
}

RtString::RtString(const RtString& other) : RtString() { Append(other.data, other.length); }

RtString& RtString::operator=(const RtString& other) {
  // Equal buffers mean self-assignment or two strings on the shared empty buffer; neither case
  // needs any work.
  if (data == other.data) return *this;
  // An empty source keeps this string's block and only clears it.
  if (other.length == 0) {
    if (capacity > 0) data[0] = 0;
    length = 0;
    return *this;
  }
  // Nothing is kept because the old content is overwritten at once.
  Reserve(other.length, false);
  std::memcpy(data, other.data, other.length);
  data[other.length] = 0;
  length = other.length;
  return *this;
}

RtString& RtString::operator=(RtString&& other) noexcept {
  // Storage that already fits is kept, as in a copy; only a larger source block is taken over.
  if (this == &other) return *this;
  // The source fits with its terminator when its length is below this capacity; its bytes are
  // copied and the source is left as it was.
  if (other.length < capacity) {
    std::memcpy(data, other.data, other.length);
    data[other.length] = 0;
    length = other.length;
  } else {
    // The source moves into a temporary that is then swapped in, so this string's old block ends
    // up in the temporary and is freed when the temporary goes out of scope.
    RtString taken(std::move(other));
    swap(*this, taken);
  }
  return *this;
}

RtString& RtString::operator=(const char* text) {
  // Built aside first: the text may lie inside this string's own buffer.
  RtString built(text);
  swap(*this, built);
  return *this;
}

// ---- Appending -------------------------------------------------------------------------------

void RtString::AppendGrowing(const char* bytes, uint32_t count) {
  if (count == 0) return;
  // Written as a subtraction so that length plus count cannot wrap past 32 bits.
  if (count > kMaxStringBytes - length) throw std::bad_alloc();
  // The bytes may lie inside this string's own buffer, which Reserve may move.
  const bool inside = capacity > 0 && bytes >= data && bytes < data + capacity;
  const size_t offset = inside ? static_cast<size_t>(bytes - data) : 0;
  Reserve(length + count, true);
  // The source is found again at the same offset inside the new block.
  if (inside) bytes = data + offset;
  // memmove because the source can overlap the destination when it lies inside this buffer.
  std::memmove(data + length, bytes, count);
  length += count;
  data[length] = 0;
}

// ---- Concatenation ---------------------------------------------------------------------------
// A new string is made in one allocation. Its capacity is the one that making it from the left
// operand (reserving firstReserve bytes, none for an empty string) and appending the right would give.

namespace {

RtString Joined(const char* left, uint32_t leftCount, uint32_t firstReserve, const char* right, uint32_t rightCount) {
  RtString result;
  // The same wrap check as in AppendGrowing, applied to the sum of both lengths.
  if (rightCount > kMaxStringBytes - leftCount) throw std::bad_alloc();
  const uint32_t total = leftCount + rightCount;
  // With nothing to copy and nothing to reserve, the result stays on the shared empty buffer.
  if (total == 0 && firstReserve == 0) return result;
  // While the joined text fits below the capacity that reserving firstReserve gives, firstReserve
  // is reserved, so the result gets the same capacity as the left operand alone would; a longer
  // text reserves its exact total.
  result.Reserve(firstReserve != 0 && total < RtString::GrownCapacity(firstReserve) ? firstReserve : total, false);
  std::memcpy(result.data, left, leftCount);
  std::memcpy(result.data + leftCount, right, rightCount);
  result.data[total] = 0;
  result.length = total;
  return result;
}

uint32_t TextLength(const char* text) { return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0; }

}  // namespace

RtString operator+(const RtString& left, const RtString& right) {
  return Joined(left.data, left.length, left.length, right.data, right.length);
}

RtString operator+(const RtString& left, const char* right) {
  // A null right operand joins as an empty text.
  return Joined(left.data, left.length, left.length, right != nullptr ? right : "", TextLength(right));
}

RtString operator+(const RtString& left, int32_t right) {
  char text[kIntegerTextMax];
  const int count = IntegerText(right, text);
  return Joined(left.data, left.length, left.length, text, static_cast<uint32_t>(count));
}

RtString operator+(const RtString& left, double right) {
  char text[kNumberTextMax];
  const int count = NumberText(right, text);
  return Joined(left.data, left.length, left.length, text, static_cast<uint32_t>(count));
}

RtString operator+(const char* left, const RtString& right) {
  const uint32_t count = TextLength(left);
  return Joined(left != nullptr ? left : "", count, count, right.data, right.length);
}

// A number on the left is first a string of its own (which reserves 15 or 63 bytes).
RtString operator+(int32_t left, const RtString& right) {
  char text[kIntegerTextMax];
  const int count = IntegerText(left, text);
  return Joined(text, static_cast<uint32_t>(count), 15, right.data, right.length);
}

RtString operator+(double left, const RtString& right) {
  char text[kNumberTextMax];
  const int count = NumberText(left, text);
  return Joined(text, static_cast<uint32_t>(count), 63, right.data, right.length);
}

// ---- Comparison ------------------------------------------------------------------------------

int CompareText(const RtString& a, const RtString& b) { return std::strcmp(a.data, b.data); }
// A null text compares as the empty string.
int CompareText(const RtString& a, const char* b) { return std::strcmp(a.data, b != nullptr ? b : ""); }

bool operator==(const RtString& a, const RtString& b) { return CompareText(a, b) == 0; }
bool operator==(const RtString& a, const char* b) { return CompareText(a, b) == 0; }
// Number comparisons read the string with ToNumber, so any text without a leading number equals 0:
// "abc" == 0.0 holds.
bool operator==(const RtString& a, double b) { return ToNumber(a) == b; }
// Integer comparisons use ToInteger's saturating reading, so "99999999999" == INT32_MAX holds.
bool operator==(const RtString& a, int32_t b) { return ToInteger(a) == b; }

// strcmp order: bytes compare as unsigned char, and anything after an embedded zero byte is
// ignored.
bool operator<(const RtString& a, const RtString& b) { return CompareText(a, b) < 0; }
bool operator>(const RtString& a, const RtString& b) { return CompareText(a, b) > 0; }
bool operator<=(const RtString& a, const RtString& b) { return CompareText(a, b) <= 0; }
bool operator>=(const RtString& a, const RtString& b) { return CompareText(a, b) >= 0; }
bool operator<(const RtString& a, const char* b) { return CompareText(a, b) < 0; }
bool operator>(const RtString& a, const char* b) { return CompareText(a, b) > 0; }
bool operator<=(const RtString& a, const char* b) { return CompareText(a, b) <= 0; }
bool operator>=(const RtString& a, const char* b) { return CompareText(a, b) >= 0; }
// With the C text on the left, the comparison is made the other way round and its direction
// flipped.
bool operator<(const char* a, const RtString& b) { return CompareText(b, a) > 0; }
bool operator>(const char* a, const RtString& b) { return CompareText(b, a) < 0; }
bool operator<=(const char* a, const RtString& b) { return CompareText(b, a) >= 0; }
bool operator>=(const char* a, const RtString& b) { return CompareText(b, a) <= 0; }
bool operator<(const RtString& a, double b) { return ToNumber(a) < b; }
bool operator>(const RtString& a, double b) { return ToNumber(a) > b; }
bool operator<=(const RtString& a, double b) { return ToNumber(a) <= b; }
bool operator>=(const RtString& a, double b) { return ToNumber(a) >= b; }
bool operator<(double a, const RtString& b) { return a < ToNumber(b); }
bool operator>(double a, const RtString& b) { return a > ToNumber(b); }
bool operator<=(double a, const RtString& b) { return a <= ToNumber(b); }
bool operator>=(double a, const RtString& b) { return a >= ToNumber(b); }
bool operator<(const RtString& a, int32_t b) { return ToInteger(a) < b; }
bool operator>(const RtString& a, int32_t b) { return ToInteger(a) > b; }
bool operator<=(const RtString& a, int32_t b) { return ToInteger(a) <= b; }
bool operator>=(const RtString& a, int32_t b) { return ToInteger(a) >= b; }
bool operator<(int32_t a, const RtString& b) { return a < ToInteger(b); }
bool operator>(int32_t a, const RtString& b) { return a > ToInteger(b); }
bool operator<=(int32_t a, const RtString& b) { return a <= ToInteger(b); }
bool operator>=(int32_t a, const RtString& b) { return a >= ToInteger(b); }

}  // namespace kvn
