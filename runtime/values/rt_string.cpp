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

bool IsShared(const char* data) { return data == detail::sharedEmptyText || data == nullptr; }

}  // namespace

// ---- Storage ---------------------------------------------------------------------------------

void RtString::Reserve(uint32_t n, bool keepContent) {
  if (n == 0 || (capacity > 0 && capacity - 1 >= n)) return;
  if (n > kMaxStringBytes) throw std::bad_alloc();
  const uint32_t newCapacity = GrownCapacity(n);
  const size_t bytes = BlockBytes(newCapacity);
  char* block;
  if (!IsShared(data) && bytes == BlockBytes(capacity)) {
    block = data;  // the block already holds the larger capacity
    if (!keepContent) std::memset(block, 0, 4);
  } else if (keepContent && length != 0 && !IsShared(data)) {
    block = static_cast<char*>(std::realloc(data, bytes));
    if (block == nullptr) throw std::bad_alloc();
  } else {
    block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 0, 4);
    Release();
  }
  if (keepContent && length != 0) block[length] = 0;
  data = block;
  capacity = newCapacity;
}

void RtString::Release() {
  if (!IsShared(data)) std::free(data);
  data = detail::sharedEmptyText;
  capacity = 0;
}

char* RtString::GetBuffer(uint32_t n) {
  Reserve(n, true);
  return data;
}

void RtString::SyncLength() {
  if (capacity == 0) {
    length = 0;
    return;
  }
  const void* zero = std::memchr(data, 0, capacity);
  if (zero != nullptr) {
    length = static_cast<uint32_t>(static_cast<const char*>(zero) - data);
  } else {
    data[capacity - 1] = 0;
    length = capacity - 1;
  }
}

uint32_t RtString::Length() const { return static_cast<uint32_t>(std::strlen(data)); }

void RtString::Truncate(int32_t n) {
  if (n >= 0 && static_cast<uint32_t>(n) < length) {
    data[n] = 0;
    length = static_cast<uint32_t>(n);
  }
}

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
  Reserve(15, false);
  IntegerText(value, data);
  SyncLength();
}

RtString::RtString(double value) : RtString() {
  Reserve(63, false);
  NumberText(value, data);
  SyncLength();
}

RtString::RtString(const RtString& other) : RtString() { Append(other.data, other.length); }

RtString::RtString(RtString&& other) noexcept : RtString() { swap(*this, other); }

RtString::~RtString() { Release(); }

RtString& RtString::operator=(const RtString& other) {
  if (data == other.data) return *this;
  if (other.length == 0) {
    if (capacity > 0) data[0] = 0;
    length = 0;
    return *this;
  }
  Reserve(other.length, false);
  std::memcpy(data, other.data, other.length);
  data[other.length] = 0;
  length = other.length;
  return *this;
}

RtString& RtString::operator=(RtString&& other) noexcept {
  // Storage that already fits is kept, as in a copy; only a larger source block is taken over.
  if (this == &other) return *this;
  if (other.length < capacity) {
    std::memcpy(data, other.data, other.length);
    data[other.length] = 0;
    length = other.length;
  } else {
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
  if (count > kMaxStringBytes - length) throw std::bad_alloc();
  // The bytes may lie inside this string's own buffer, which Reserve may move.
  const bool inside = capacity > 0 && bytes >= data && bytes < data + capacity;
  const size_t offset = inside ? static_cast<size_t>(bytes - data) : 0;
  Reserve(length + count, true);
  if (inside) bytes = data + offset;
  std::memmove(data + length, bytes, count);
  length += count;
  data[length] = 0;
}

RtString& RtString::operator+=(int32_t value) {
  char text[kIntegerTextMax];
  Append(text, static_cast<uint32_t>(IntegerText(value, text)));
  return *this;
}

RtString& RtString::operator+=(double value) {
  char text[kNumberTextMax];
  Append(text, static_cast<uint32_t>(NumberText(value, text)));
  return *this;
}

// ---- Concatenation ---------------------------------------------------------------------------

RtString operator+(RtString left, const RtString& right) { return std::move(left += right); }
RtString operator+(RtString left, const char* right) { return std::move(left += right); }
RtString operator+(RtString left, int32_t right) { return std::move(left += right); }
RtString operator+(RtString left, double right) { return std::move(left += right); }

RtString operator+(const char* left, const RtString& right) {
  RtString result(left);
  result += right;
  return result;
}

RtString operator+(int32_t left, const RtString& right) {
  RtString result(left);
  result += right;
  return result;
}

RtString operator+(double left, const RtString& right) {
  RtString result(left);
  result += right;
  return result;
}

// ---- Comparison ------------------------------------------------------------------------------

int CompareText(const RtString& a, const RtString& b) { return std::strcmp(a.data, b.data); }
int CompareText(const RtString& a, const char* b) { return std::strcmp(a.data, b != nullptr ? b : ""); }

bool operator==(const RtString& a, const RtString& b) { return CompareText(a, b) == 0; }
bool operator==(const RtString& a, const char* b) { return CompareText(a, b) == 0; }
bool operator==(const RtString& a, double b) { return ToNumber(a) == b; }
bool operator==(const RtString& a, int32_t b) { return ToInteger(a) == b; }

bool operator<(const RtString& a, const RtString& b) { return CompareText(a, b) < 0; }
bool operator>(const RtString& a, const RtString& b) { return CompareText(a, b) > 0; }
bool operator<=(const RtString& a, const RtString& b) { return CompareText(a, b) <= 0; }
bool operator>=(const RtString& a, const RtString& b) { return CompareText(a, b) >= 0; }
bool operator<(const RtString& a, const char* b) { return CompareText(a, b) < 0; }
bool operator>(const RtString& a, const char* b) { return CompareText(a, b) > 0; }
bool operator<=(const RtString& a, const char* b) { return CompareText(a, b) <= 0; }
bool operator>=(const RtString& a, const char* b) { return CompareText(a, b) >= 0; }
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
