// Text operations: substrings, trimming, case, the substring search (checked against a plain
// search on many generated cases), Replace, byte sets, URL decoding and UTF-8 to Latin-1.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/values/rt_string.h"

namespace kvn {
namespace {

// Copies exactly `length` bytes from `data`, so each comparison sees every byte the operation
// produced, including any after a zero byte, and does not rely on a terminator.
std::string Text(const RtString& s) { return std::string(s.data, s.length); }

TEST(TextOps, Substring) {
  const RtString s("abcde");
  struct Case {
    int32_t start;
    int32_t count;
    const char* text;
  };
  // Out-of-range arguments clamp instead of failing. A start at or past the end, or a negative
  // start, gives an empty result. A negative count means "to the end": 3, -1 gives "de" and 4, -7
  // gives "e". A count past the end stops at it: 2, 99 gives "cde". The largest int32 start must
  // not wrap into the string.
  for (const Case& c : {Case{1, 3, "bcd"}, Case{3, -1, "de"}, Case{5, 1, ""}, Case{0, 5, "abcde"}, Case{2, 99, "cde"},
                        Case{0, 0, ""}, Case{-1, 2, ""}, Case{4, -7, "e"}, Case{2147483647, 1, ""}}) {
    EXPECT_EQ(Text(Substring(s, c.start, c.count)), c.text) << c.start << ", " << c.count;
  }
  EXPECT_EQ(Text(Substring(RtString(), 0, -1)), "");
}

// Each byte of the set is trimmed on its own, in any order or repetition. An empty set trims
// nothing, and a string made only of set bytes trims to empty from either side.
TEST(TextOps, TrimUsesTheSetAsBytes) {
  const RtString blanks(" \t");
  EXPECT_EQ(Text(TrimLeft(RtString(" \t x y \t"), blanks)), "x y \t");
  EXPECT_EQ(Text(TrimRight(RtString(" \t x y \t"), blanks)), " \t x y");
  EXPECT_EQ(Text(TrimLeft(RtString("  \t "), blanks)), "");
  EXPECT_EQ(Text(TrimRight(RtString("  \t "), blanks)), "");
  EXPECT_EQ(Text(TrimLeft(RtString("xxabc"), RtString())), "xxabc");
  EXPECT_EQ(Text(TrimRight(RtString("abcba"), RtString("ab"))), "abc");
}

// Only a-z and A-Z change; bytes of 0x80 and above, digits, punctuation and the letters'
// neighbours '@' and '[' pass through.
TEST(TextOps, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(Text(ToUpper(RtString("Hello, w\xE9rld 1z"))), "HELLO, W\xE9RLD 1Z");
  EXPECT_EQ(Text(ToLower(RtString("Hello, W\xC9RLD @[Z"))), "hello, w\xC9rld @[z");
}

TEST(TextOps, FindFirstAndFindLast) {
  const RtString hay("abcabc");
  const RtString bc("bc");
  // Start is the first position a match may begin at. A start leaving too few bytes for the
  // needle, an empty needle, or a needle longer than the text each give -1.
  EXPECT_EQ(FindFirst(hay, bc, 2), 4);
  EXPECT_EQ(FindFirst(hay, bc, 0), 1);
  EXPECT_EQ(FindFirst(hay, bc, 5), -1);
  EXPECT_EQ(FindFirst(hay, bc, 6), -1);
  EXPECT_EQ(FindFirst(hay, bc, -5), 1);  // a negative start searches from the beginning
  EXPECT_EQ(FindFirst(hay, RtString(), 0), -1);
  EXPECT_EQ(FindFirst(hay, RtString("abcabcx"), 0), -1);
  EXPECT_EQ(FindFirst(hay, hay, 0), 0);

  // Here start is the last position a match may begin at. -1 means the last possible one, a start
  // beyond it is clamped (1000 gives 4), and start 0 only allows a match at 0.
  EXPECT_EQ(FindLast(hay, bc, -1), 4);
  EXPECT_EQ(FindLast(hay, bc, 3), 1);
  EXPECT_EQ(FindLast(hay, bc, 4), 4);
  EXPECT_EQ(FindLast(hay, bc, 0), -1);
  EXPECT_EQ(FindLast(hay, bc, 1000), 4);
  EXPECT_EQ(FindLast(hay, RtString("c"), 1000), 5);  // a match on the last byte ends the search cleanly
  EXPECT_EQ(FindLast(RtString("aaa"), RtString("aa"), -1), 1);
  EXPECT_EQ(FindLast(RtString("ab"), RtString("abc"), -1), -1);
  EXPECT_EQ(FindLast(hay, RtString(), -1), -1);
}

// The skip-table search against a plain search over small alphabets, where repeats and near-matches
// are common.
TEST(TextOps, SearchAgreesWithAPlainSearch) {
  // A fixed seed makes every failing case reproducible. Lengths up to 24 and 5 over one to three
  // letters make matches, near misses and overlaps frequent.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    const int alphabet = 1 + static_cast<int>(random() % 3);
    auto make = [&](int maxLength) {
      std::string s(random() % static_cast<unsigned>(maxLength + 1), 'a');
      for (char& c : s) c = static_cast<char>('a' + random() % static_cast<unsigned>(alphabet));
      return s;
    };
    const std::string hay = make(24);
    const std::string needle = make(5);
    // Start runs from -2 to 25, past both ends of the longest text.
    const int start = static_cast<int>(random() % 28) - 2;
    const RtString h(hay.c_str());
    const RtString n(needle.c_str());

    int expectFirst = -1;
    // Reference model: an empty needle, or a start at or past the text's end, finds nothing, and a
    // negative start searches from 0.
    if (!needle.empty() && start < static_cast<int>(hay.size())) {
      const size_t at = hay.find(needle, static_cast<size_t>(std::max(start, 0)));
      expectFirst = at == std::string::npos ? -1 : static_cast<int>(at);
    }
    EXPECT_EQ(FindFirst(h, n, start), expectFirst) << hay << " / " << needle << " from " << start;

    int expectLast = -1;
    // For FindLast a negative start stands for the last place a match can begin, size minus needle
    // size, and rfind returns the latest match beginning at or before it. With hay "abab", needle
    // "ab" and start -2, limit is 2 and 2 is expected.
    const int limit = start < 0 ? static_cast<int>(hay.size()) - static_cast<int>(needle.size()) : start;
    if (!needle.empty() && limit >= 0) {
      const size_t at = hay.rfind(needle, static_cast<size_t>(limit));
      expectLast = at == std::string::npos ? -1 : static_cast<int>(at);
    }
    EXPECT_EQ(FindLast(h, n, start), expectLast) << hay << " / " << needle << " to " << start;
  }
}

TEST(TextOps, Replace) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    const char* result;
  };
  // Matches are replaced left to right without overlap, and inserted text is not searched again:
  // "aaaa" with "aa" to "a" gives "aa", and "aaa" with "a" to "aa" gives six a's. An empty find
  // string leaves the text unchanged.
  for (const Case& c : {Case{"aaaa", "aa", "a", "aa"}, Case{"abab", "ab", "", ""}, Case{"abc", "b", "bb", "abbc"},
                        Case{"axbx", "x", "y", "ayby"}, Case{"abcabc", "bc", "XY", "aXYaXY"},
                        Case{"aaa", "a", "aa", "aaaaaa"}, Case{"abc", "", "x", "abc"}, Case{"abc", "z", "x", "abc"},
                        Case{"abc", "abc", "", ""}, Case{"", "a", "b", ""}, Case{"aXbXc", "X", "--", "a--b--c"}}) {
    EXPECT_EQ(Text(Replace(RtString(c.text), RtString(c.find), RtString(c.replacement))), c.result)
        << c.text << ": " << c.find << " -> " << c.replacement;
  }
}

TEST(TextOps, ByteSets) {
  const char* text = "  hello, world";
  // Results point into the searched text; nullptr means no such byte, and is also returned for a
  // null text.
  EXPECT_EQ(FindByteInSet(text, ",."), text + 7);
  EXPECT_EQ(FindByteNotInSet(text, " "), text + 2);
  EXPECT_EQ(FindByteInSet(text, "xyz"), nullptr);
  EXPECT_EQ(FindByteNotInSet("   ", " "), nullptr);
  EXPECT_EQ(FindByteInSet(nullptr, "a"), nullptr);
}

TEST(TextOps, UrlDecode) {
  struct Case {
    const char* text;
    const char* result;
  };
  // '+' becomes a space and hex digits are read in either case. A '%' cut off at the end drops
  // what remains, and escaped multi-byte sequences come out as in Utf8ToLatin1 below.
  for (const Case& c : {Case{"a%20b", "a b"}, Case{"a+b", "a b"}, Case{"%41%6a%6A", "Ajj"}, Case{"%zz1", "z1"},
                        Case{"abc%", "abc"}, Case{"ab%4", "ab"}, Case{"%C3%A9t%C3%A9", "\xE9t\xE9"},
                        Case{"%E2%82%AC!", " !"}, Case{"%F0%9F%98%80x", "x"}, Case{"plain", "plain"}, Case{"", ""}}) {
    EXPECT_EQ(Text(UrlDecode(RtString(c.text))), c.result) << c.text;
  }
}

TEST(TextOps, Utf8ToLatin1InPlace) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Conversion is in place. A sequence cut off at the end is dropped, stray continuation bytes and
  // the four-byte sequence vanish, and the three-byte case becomes a space. A lead byte followed
  // by "A" still joins with it into one byte.
  for (const Case& c : {Case{"caf\xC3\xA9", "caf\xE9"}, Case{"\xC2\xA0x", "\xA0x"}, Case{"\xC3", ""},
                        Case{"a\xE2\x82", "a"}, Case{"\xE2\x82\xAC", " "},
                        Case{"\xC3"
                             "A",
                             "\xC1"},
                        Case{"\x80\xBF", ""}, Case{"\xF0\x9F\x98\x80", ""}, Case{"ascii", "ascii"}}) {
    RtString s(c.text);
    Utf8ToLatin1(s);
    EXPECT_EQ(Text(s), c.result) << c.text;
    // The shortened string must stay terminated right after its new length.
    EXPECT_EQ(s.data[s.length], 0);
  }
}

}  // namespace
}  // namespace kvn
