// Text operations on RtString: substrings, trimming, case, the Boyer-Moore-Horspool substring
// search behind FindFirst, FindLast and Replace, byte sets, URL decoding and UTF-8 to Latin-1.
#include <cstring>

#include "runtime/values/rt_string.h"

namespace kvn {
namespace {

// Offset of the first occurrence of the needle in the range, or -1. An empty needle or an empty
// range has no occurrence.
int32_t SearchBytes(const unsigned char* range, int32_t rangeLength, const unsigned char* needle,
                    int32_t needleLength) {
  // Both lengths are signed, so a negative range length, as from a start past the end, also finds
  // nothing.
  if (range == nullptr || needle == nullptr || needleLength <= 0 || rangeLength <= 0) return -1;
  if (rangeLength < needleLength) return -1;
  // Equal lengths leave only one possible position, which a single compare checks.
  if (rangeLength == needleLength) return std::memcmp(range, needle, static_cast<size_t>(needleLength)) == 0 ? 0 : -1;
  int32_t skip[256];
  for (int32_t& entry : skip) entry = needleLength;
  const int32_t lastIndex = needleLength - 1;
  // Each byte at a needle position except the last maps to its distance from the end, and later
  // positions overwrite earlier ones; bytes absent there shift by the full length. For "abcab" the
  // shifts are a 1, c 2, b 3 and 5 for every other byte.
  for (int32_t i = 0; i < lastIndex; ++i) skip[needle[i]] = lastIndex - i;
  const unsigned char lastByte = needle[lastIndex];
  for (int32_t offset = 0; offset <= rangeLength - needleLength;) {
    const unsigned char windowLast = range[offset + lastIndex];
    // The window's last byte is checked first, and the rest are then compared from right to left.
    if (windowLast == lastByte) {
      int32_t k = lastIndex - 1;
      while (k >= 0 && range[offset + k] == needle[k]) --k;
      if (k < 0) return offset;
    }
    // The shift is keyed on the window's last byte whether or not the window matched.
    offset += skip[windowLast];
  }
  return -1;
}

// from must lie within the haystack; the match offset is turned back into a haystack offset.
int32_t Search(const RtString& haystack, int32_t from, const RtString& needle) {
  const int32_t found = SearchBytes(
      reinterpret_cast<const unsigned char*>(haystack.data) + from, static_cast<int32_t>(haystack.length) - from,
      reinterpret_cast<const unsigned char*>(needle.data), static_cast<int32_t>(needle.length));
  return found < 0 ? -1 : from + found;
}

// Scans set.length bytes, so a zero byte inside the set still counts.
bool InSet(char byte, const RtString& set) { return std::memchr(set.data, byte, set.length) != nullptr; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RtString Substring(const RtString& s, int32_t start, int32_t count) {
  const int32_t length = static_cast<int32_t>(s.length);
  // A start outside the string gives an empty string; a negative or too large count runs to the
  // end, so "hello" with start 1 and count 10 gives "ello".
  if (start < 0 || start >= length) return RtString();
  if (count < 0 || count > length - start) count = length - start;
  if (count <= 0) return RtString();
  return RtString(s.data + start, static_cast<uint32_t>(count));
}

RtString TrimLeft(const RtString& s, const RtString& set) {
  uint32_t first = 0;
  while (first < s.length && InSet(s.data[first], set)) ++first;
  return RtString(s.data + first, s.length - first);
}

RtString TrimRight(const RtString& s, const RtString& set) {
  uint32_t end = s.length;
  while (end > 0 && InSet(s.data[end - 1], set)) --end;
  return RtString(s.data, end);
}

// Only ASCII letters change; bytes 128 and above stay as they are.
RtString ToUpper(const RtString& s) {
  RtString result(s);
  for (uint32_t i = 0; i < result.length; ++i) {
    if (result.data[i] >= 'a' && result.data[i] <= 'z') result.data[i] = static_cast<char>(result.data[i] - 32);
  }
  return result;
}

RtString ToLower(const RtString& s) {
  RtString result(s);
  for (uint32_t i = 0; i < result.length; ++i) {
    if (result.data[i] >= 'A' && result.data[i] <= 'Z') result.data[i] = static_cast<char>(result.data[i] + 32);
  }
  return result;
}

int32_t FindFirst(const RtString& haystack, const RtString& needle, int32_t start) {
  if (start < 0) start = 0;
  // A negative start searches from 0; an empty needle, or a start at or past the end, finds
  // nothing.
  if (needle.length == 0 || static_cast<uint32_t>(start) >= haystack.length) return -1;
  return Search(haystack, start, needle);
}

int32_t FindLast(const RtString& haystack, const RtString& needle, int32_t start) {
  if (needle.length == 0) return -1;
  // A negative start allows matches up to the last position where the needle fits; otherwise start
  // is the highest match offset accepted.
  const int32_t limit = start < 0 ? static_cast<int32_t>(haystack.length) - static_cast<int32_t>(needle.length) : start;
  if (limit < 0) return -1;
  int32_t last = -1;
  for (int32_t from = 0; from < static_cast<int32_t>(haystack.length);) {
    const int32_t found = Search(haystack, from, needle);
    if (found < 0 || found > limit) break;
    last = found;
    // Resuming one byte later lets matches overlap: "aa" in "aaaa" with start -1 gives 2.
    from = found + 1;
  }
  return last;
}

RtString Replace(const RtString& s, const RtString& find, const RtString& replacement) {
  // Built left to right: the same text as rebuilding the string at every occurrence, since the scan
  // always resumes after the inserted replacement, in bytes that came from the original.
  if (find.length == 0) return s;
  RtString result;
  int32_t copied = 0;
  for (int32_t found = Search(s, 0, find); found >= 0;) {
    result.Append(s.data + copied, static_cast<uint32_t>(found - copied));
    result += replacement;
    copied = found + static_cast<int32_t>(find.length);
    found = copied < static_cast<int32_t>(s.length) ? Search(s, copied, find) : -1;
  }
  // copied stays 0 only when nothing was found, because find is never empty here, so the input
  // comes back unchanged; otherwise occurrences don't overlap, and "aaa" with "aa" replaced by "b"
  // gives "ba".
  if (copied == 0) return s;
  result.Append(s.data + copied, s.length - static_cast<uint32_t>(copied));
  return result;
}

const char* FindByteInSet(const char* text, const char* set) {
  if (text == nullptr || set == nullptr) return nullptr;
  // Returns null when the scan reaches the terminator, so any match found lies before it.
  const char* found = text + std::strcspn(text, set);
  return *found != 0 ? found : nullptr;
}

const char* FindByteNotInSet(const char* text, const char* set) {
  if (text == nullptr || set == nullptr) return nullptr;
  const char* found = text + std::strspn(text, set);
  return *found != 0 ? found : nullptr;
}

RtString UrlDecode(const RtString& s) {
  RtString result;
  // The decoded text is never longer than the input, so this one reservation covers it.
  result.Reserve(s.length, false);
  for (uint32_t i = 0; i < s.length; ++i) {
    const char c = s.data[i];
    if (c == '%') {
      // A "%" near the end reads the missing bytes after it as invalid.
      const int high = i + 1 < s.length ? HexValue(s.data[i + 1]) : -1;
      const int low = i + 2 < s.length ? HexValue(s.data[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        result += static_cast<char>(high * 16 + low);
        i += 2;
      } else if (i + 1 < s.length) {
        ++i;  // the "%" goes, and the byte after it with it
      }
    } else {
      result += c == '+' ? ' ' : c;
    }
  }
  Utf8ToLatin1(result);
  return result;
}

void Utf8ToLatin1(RtString& s) {
  // Decodes in place: each output byte uses at least one input byte, so writing never gets ahead
  // of reading.
  const auto* in = reinterpret_cast<const unsigned char*>(s.data);
  uint32_t out = 0;
  for (uint32_t i = 0; i < s.length;) {
    const unsigned char lead = in[i];
    uint32_t code;
    if (lead < 0x80) {
      code = lead;
      i += 1;
    } else if ((lead & 0xE0) == 0xC0 && i + 1 < s.length) {
      code = (lead & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu);
      i += 2;
    } else if ((lead & 0xF0) == 0xE0 && i + 2 < s.length) {
      code = (lead & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
      i += 3;
    } else {
      i += 1;
      continue;
    }
    // Code points above 255 become a space.
    s.data[out++] = code < 256 ? static_cast<char>(code) : ' ';
  }
  // Capacity 0 means the shared empty buffer, which is left unwritten; the length is then already
  // 0.
  if (s.capacity > 0) s.data[out] = 0;
  s.length = out;
}

}  // namespace kvn
