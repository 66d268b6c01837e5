// RtString storage rules (shared empty buffer, 16-byte growth), assignment and appending, the
// concatenation and comparison families, and the number/text conversions.
#include "runtime/values/rt_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kvn {
namespace {

// Takes exactly length bytes, so embedded zero bytes are included in the result.
std::string Text(const RtString& s) { return std::string(s.data, s.length); }

// An empty string points at the one shared buffer with capacity 0, so it owns no storage.
bool OnSharedEmpty(const RtString& s) { return s.data == detail::sharedEmptyText && s.capacity == 0; }

// Every way of making an empty value lands on the shared buffer, including a pointer with a zero
// count, a copy and the joining of two empties. The buffer's first byte is the terminator.
TEST(RtStringStorage, EmptyStringsOwnNothing) {
  EXPECT_TRUE(OnSharedEmpty(RtString()));
  EXPECT_TRUE(OnSharedEmpty(RtString("")));
  EXPECT_TRUE(OnSharedEmpty(RtString(nullptr)));
  EXPECT_TRUE(OnSharedEmpty(RtString(RtString())));
  EXPECT_TRUE(OnSharedEmpty(RtString("abc", 0)));
  RtString joined = RtString() + "";
  EXPECT_TRUE(OnSharedEmpty(joined));
  EXPECT_EQ(detail::sharedEmptyText[0], 0);
}

TEST(RtStringStorage, ReserveRoundsToSixteenAboveTheTerminator) {
  struct Case {
    uint32_t n;
    uint32_t capacity;
  };
  // The cases fit ((n + 1) & ~15) + 16 for any n above 0. Reserve(15) needs 16 bytes with its
  // terminator, a full step, so it already goes to 32.
  for (const Case& c : {Case{0, 0}, Case{1, 16}, Case{14, 16}, Case{15, 32}, Case{31, 48}, Case{63, 80}, Case{64, 80},
                        Case{1000, 1008}}) {
    RtString s;
    s.Reserve(c.n, false);
    EXPECT_EQ(s.capacity, c.capacity) << "n = " << c.n;
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.data[0], 0);
  }
}

TEST(RtStringStorage, AppendingGrowsOnlyWhenTheLengthDoesNotFit) {
  RtString s;
  s += "abc";
  // The first append moves off the shared buffer into 16 bytes.
  EXPECT_EQ(s.capacity, 16u);
  const char* block = s.data;
  s += "defghijklmno";  // length 15: still fits 16 with its terminator
  EXPECT_EQ(s.capacity, 16u);
  EXPECT_EQ(s.data, block);
  s += 'p';  // length 16
  EXPECT_EQ(s.capacity, 32u);
  EXPECT_EQ(Text(s), "abcdefghijklmnop");
  EXPECT_EQ(s.data[s.length], 0);
}

// Byte by byte to 4 KB: the capacity steps by 16 exactly as the rule says, yet the bytes move to new
// storage only a handful of times (copying on every step would move them 256 times).
TEST(RtStringStorage, AppendingStepsTheCapacityBySixteenButRarelyMovesTheBytes) {
  RtString s;
  std::string want;
  const char* block = nullptr;
  int moves = 0;
  for (uint32_t length = 1; length <= 4096; ++length) {
    const char byte = static_cast<char>('a' + length % 26);
    s += byte;
    want += byte;
    // Appending grows only once the length and its terminator no longer fit. Length 15 stays at 16
    // and length 16 gets 32, unlike Reserve(15), which already gives 32.
    ASSERT_EQ(s.capacity, (length & ~15u) + 16) << "length " << length;
    ASSERT_EQ(s.data[length], 0);
    moves += s.data != block;
    block = s.data;
  }
  EXPECT_EQ(Text(s), want);
  EXPECT_LE(moves, 10);
}

TEST(RtStringStorage, ReserveKeepsContentOnlyWhenAsked) {
  RtString kept("hello");
  // 40 needs 41 bytes, and (41 & ~15) + 16 gives 48.
  kept.Reserve(40, true);
  EXPECT_EQ(kept.capacity, 48u);
  EXPECT_STREQ(kept.c_str(), "hello");
  EXPECT_EQ(kept.length, 5u);

  RtString dropped("hello");
  dropped.Reserve(40, false);
  EXPECT_EQ(dropped.capacity, 48u);
  EXPECT_EQ(dropped.data[0], 0);
  EXPECT_EQ(dropped.length, 5u);  // Reserve never changes the length; the caller rewrites the bytes

  // The same from a capacity whose storage already holds the next step (48 to 64).
  for (const bool keep : {true, false}) {
    // A 41-byte text has capacity 48, and Reserve(50) gives (51 & ~15) + 16 = 64.
    RtString s("a text of forty bytes....................");
    ASSERT_EQ(s.capacity, 48u);
    s.Reserve(50, keep);
    EXPECT_EQ(s.capacity, 64u);
    EXPECT_EQ(s.length, 41u);
    if (keep) {
      EXPECT_EQ(Text(s), "a text of forty bytes....................");
    } else {
      EXPECT_EQ(s.data[0], 0);
    }
  }
}

TEST(RtStringStorage, ConstructionReservesByKind) {
  // The capacity follows the reserved size, not the text: "7" alone would need only 16.
  EXPECT_EQ(RtString(int32_t{7}).capacity, 32u);  // Reserve(15)
  EXPECT_EQ(RtString(0.5).capacity, 80u);         // Reserve(63)
  EXPECT_EQ(RtString("abc").capacity, 16u);
}

TEST(RtStringStorage, AssigningEmptyKeepsStorageClearReleasesIt) {
  RtString s("some text");
  const char* block = s.data;
  // Assigning an empty value keeps the 16-byte block and writes a terminator at 0. Only Clear
  // gives the storage up and returns to the shared buffer.
  s = RtString();
  EXPECT_EQ(s.data, block);
  EXPECT_EQ(s.capacity, 16u);
  EXPECT_EQ(s.length, 0u);
  EXPECT_STREQ(s.c_str(), "");
  s.Clear();
  EXPECT_TRUE(OnSharedEmpty(s));
  EXPECT_EQ(s.length, 0u);
}

TEST(RtStringStorage, AssignmentReusesFittingStorage) {
  RtString target("a longer text of some size");
  const char* block = target.data;
  // "short" fits the existing capacity, so the block is reused instead of replaced.
  target = RtString("short");
  EXPECT_EQ(target.data, block);
  EXPECT_EQ(Text(target), "short");
  const RtString& same = target;
  target = same;  // assignment from itself leaves it alone
  EXPECT_EQ(Text(target), "short");
}

TEST(RtStringStorage, TextAssignmentMayComeFromTheStringItself) {
  RtString s("prefix-rest");
  // The source points 7 bytes into s's own storage, so the assignment reads and writes the same
  // block.
  s = s.c_str() + 7;
  EXPECT_EQ(Text(s), "rest");
}

TEST(RtStringStorage, AppendingAStringToItself) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLM";  // 49 bytes
  RtString s(text.c_str());
  const char* block = s.data;
  // 49 bytes have capacity 64, so 98 bytes need new storage while the source is still the old
  // block.
  s += s;  // 98 bytes: the bytes move to new storage while they are being appended
  EXPECT_NE(s.data, block);
  EXPECT_EQ(Text(s), text + text);
  // Offset 90 of the 98 bytes leaves 8 bytes, the same as the last 8 of text from position 41.
  s += s.c_str() + 90;
  EXPECT_EQ(Text(s), text + text + text.substr(41));
}

// A copy owns its own bytes, and a move leaves its source on the shared empty buffer.
TEST(RtStringStorage, CopiesAndMovesAreIndependentValues) {
  RtString original("value");
  RtString copy(original);
  copy.data[0] = 'V';
  EXPECT_EQ(Text(original), "value");
  RtString moved(std::move(copy));
  EXPECT_EQ(Text(moved), "Value");
  EXPECT_TRUE(OnSharedEmpty(copy));  // NOLINT: the moved-from state is defined as empty
  RtString assigned;
  assigned = std::move(moved);
  EXPECT_EQ(Text(assigned), "Value");
}

TEST(RtStringStorage, EmbeddedZeroBytesAreCopiedButEndTheText) {
  RtString s("ab\0cd", 5);
  // length counts all 5 bytes, while Length() stops at the first zero byte and gives 2.
  EXPECT_EQ(s.length, 5u);
  EXPECT_EQ(s.Length(), 2u);
  RtString copy(s);
  EXPECT_EQ(Text(copy), std::string("ab\0cd", 5));
  EXPECT_TRUE(s == "ab");  // comparison stops at the first zero byte
}

TEST(RtStringStorage, SyncLengthAfterDirectWriting) {
  RtString s;
  // GetBuffer(10) hands out writable storage, and SyncLength sets the length from the first zero
  // byte.
  char* buffer = s.GetBuffer(10);
  std::strcpy(buffer, "abc");
  s.SyncLength();
  EXPECT_EQ(s.length, 3u);

  buffer = s.GetBuffer(15);              // capacity 32
  std::memset(buffer, 'x', s.capacity);  // no terminator anywhere
  // With no zero byte anywhere, the length stops at capacity - 1, and a terminator is written
  // there.
  s.SyncLength();
  EXPECT_EQ(s.length, s.capacity - 1);
  EXPECT_EQ(s.data[s.length], 0);

  RtString empty;
  empty.SyncLength();
  EXPECT_EQ(empty.length, 0u);
}

TEST(RtStringStorage, TruncateOnlyShortens) {
  RtString s("abcdef");
  // Lengths at or above the current one, and negative ones, change nothing.
  s.Truncate(10);
  s.Truncate(-1);
  EXPECT_EQ(Text(s), "abcdef");
  s.Truncate(3);
  EXPECT_EQ(Text(s), "abc");
  EXPECT_EQ(s.data[3], 0);
  RtString empty;
  empty.Truncate(0);  // must not write into the shared empty buffer
  EXPECT_TRUE(OnSharedEmpty(empty));
}

TEST(RtStringOperators, ConcatenationOfEveryOperandKind) {
  // Numbers join in their text form, so 2.0 adds "2", and a float is widened first, so 0.25f adds
  // "0.25".
  EXPECT_EQ(Text(RtString("score ") + 5), "score 5");
  EXPECT_EQ(Text(1.5 + RtString(" points")), "1.5 points");
  EXPECT_EQ(Text(RtString("x") + 2.0), "x2");
  EXPECT_EQ(Text(RtString("x") + 0.25f), "x0.25");
  EXPECT_EQ(Text(-7 + RtString("x")), "-7x");
  EXPECT_EQ(Text("ab" + RtString("cd")), "abcd");
  EXPECT_EQ(Text(RtString("ab") + "cd" + RtString("ef") + 1 + 0.5), "abcdef10.5");
  RtString s("n=");
  s += int32_t{-2147483647 - 1};
  s += ' ';
  s += 1.0 / 3.0;
  EXPECT_EQ(Text(s), "n=-2147483648 0.3333333333");
}

// A concatenation is made in one allocation, yet its capacity is what copying the left operand and
// appending the right would give; a string on the left is left as it was.
TEST(RtStringOperators, ConcatenationCapacityIsThatOfCopyingThenAppending) {
  const RtString abc("abc");
  struct Case {
    const char* name;
    RtString joined;
    const char* text;
    uint32_t capacity;
  };
  const Case cases[] = {
      {"fits the copy's storage", abc + "defghijklmno", "abcdefghijklmno", 16},
      {"one byte more", abc + "defghijklmnop", "abcdefghijklmnop", 32},
      {"a temporary on the left", RtString("abc") + "defghijklmno", "abcdefghijklmno", 16},
      {"an empty string on the left", RtString() + 5, "5", 16},
      {"a text on the left", "abc" + RtString("d"), "abcd", 16},
      {"an integer on the left reserves 15", 7 + RtString("x"), "7x", 32},
      {"a number on the left reserves 63", 0.5 + RtString("x"), "0.5x", 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.joined), c.text) << c.name;
    EXPECT_EQ(c.joined.capacity, c.capacity) << c.name;
    EXPECT_EQ(c.joined.data[c.joined.length], 0) << c.name;
  }
  EXPECT_EQ(Text(abc), "abc");
  EXPECT_EQ(abc.capacity, 16u);
  // Joining an empty text and an empty string stays on the shared buffer.
  EXPECT_TRUE(OnSharedEmpty("" + RtString()));
}

TEST(RtStringOperators, StringsCompareAsUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  for (const Case& c : {Case{"10", "9", -1}, Case{"abc", "abc", 0}, Case{"abc", "abd", -1}, Case{"b", "abc", 1},
                        Case{"", "a", -1}, Case{"\xC0", "a", 1}}) {
    const RtString a(c.a);
    const RtString b(c.b);
    // CompareText may return any magnitude, so only its sign is compared. Bytes compare as
    // unsigned, so "\xC0" sorts after "a", and a shorter prefix sorts first.
    const int sign = (CompareText(a, b) > 0) - (CompareText(a, b) < 0);
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(a == b, c.sign == 0);
    EXPECT_EQ(a != c.b, c.sign != 0);
    EXPECT_EQ(a < b, c.sign < 0);
    EXPECT_EQ(c.a < b, c.sign < 0);
    EXPECT_EQ(a > c.b, c.sign > 0);
    EXPECT_EQ(c.a >= b, c.sign >= 0);
    EXPECT_EQ(a <= b, c.sign <= 0);
  }
}

TEST(RtStringOperators, StringsAgainstNumbersCompareAsNumbers) {
  EXPECT_TRUE(RtString("10") < RtString("9"));
  EXPECT_FALSE(RtString("10") < 9);
  EXPECT_FALSE(RtString("10") < 9.0);
  EXPECT_TRUE(9.0 < RtString("10"));
  EXPECT_TRUE(RtString("12 apples") == 12);
  EXPECT_TRUE(12.0 == RtString("12 apples"));
  // A text with no leading number reads as 0.
  EXPECT_TRUE(RtString("letters") == 0.0);
  EXPECT_TRUE(RtString("2.5") == 2.5);
  EXPECT_TRUE(RtString("2.5") == 2);     // an int32 reads the string with atoi rules
  EXPECT_TRUE(RtString("2.5") > 2.0);    // a double with atof rules
  EXPECT_TRUE(RtString("2.5") != 2.0f);  // a float is widened to double
  EXPECT_TRUE(3 >= RtString("3xyz"));
  EXPECT_TRUE(RtString("-4") <= -4);
}

TEST(RtStringConversions, NumberTextForm) {
  struct Case {
    double value;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The cases show ten significant digits, an exponent form from 1e10 up and below 1e-4, and
  // negative zero and NaN printed without a sign. NumberTextLength must agree with each text's
  // length.
  for (const Case& c : {Case{2.0, "2"},
                        Case{100, "100"},
                        Case{0, "0"},
                        Case{-0.0, "0"},
                        Case{0.5, "0.5"},
                        Case{1.0 / 3.0, "0.3333333333"},
                        Case{2.0 / 3.0, "0.6666666667"},
                        Case{-250, "-250"},
                        Case{123456.789, "123456.789"},
                        Case{9999999999.0, "9999999999"},
                        Case{1e10, "1e+10"},
                        Case{12345678901.0, "1.23456789e+10"},
                        Case{1.5e15, "1.5e+15"},
                        Case{0.0001, "0.0001"},
                        Case{0.00001, "1e-05"},
                        Case{-1e-300, "-1e-300"},
                        Case{1.7976931348623157e308, "1.797693135e+308"},
                        Case{inf, "inf"},
                        Case{-inf, "-inf"},
                        Case{std::nan(""), "nan"},
                        Case{-std::nan(""), "nan"}}) {
    EXPECT_EQ(Text(RtString(c.value)), c.text) << c.value;
    EXPECT_EQ(NumberTextLength(c.value), static_cast<int>(std::strlen(c.text)));
  }
  EXPECT_EQ(Text(RtString(0.1f)), "0.1000000015");  // a float widens to double before printing
}

TEST(RtStringConversions, IntegerTextForm) {
  struct Case {
    int32_t value;
    const char* text;
  };
  for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{-42, "-42"}, Case{2147483647, "2147483647"},
                        Case{-2147483647 - 1, "-2147483648"}}) {
    EXPECT_EQ(Text(RtString(c.value)), c.text);
    EXPECT_EQ(IntegerTextLength(c.value), static_cast<int>(std::strlen(c.text)));
  }
}

TEST(RtStringConversions, ToNumberReadsTheDecimalPrefix) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading whitespace, a sign, digits, a fraction and an exponent are read, and reading stops at
  // the first character that does not fit. A bare "e" or "e+" is ignored, hex, "inf" and "nan"
  // give 0, and overflow gives infinity.
  for (const Case& c : {Case{"12.5", 12.5}, Case{"  \t\n12.5e2xyz", 1250}, Case{"-.5", -0.5}, Case{"+3", 3},
                        Case{"7.", 7}, Case{".", 0}, Case{"-", 0}, Case{"e5", 0}, Case{"1e", 1}, Case{"1e+", 1},
                        Case{"2E-2", 0.02}, Case{"0x1A", 0}, Case{"inf", 0}, Case{"nan", 0}, Case{"", 0},
                        Case{"12 apples", 12}, Case{"1e400", std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(ToNumber(RtString(c.text)), c.value) << '"' << c.text << '"';
  }
  const std::string longNumber = "1" + std::string(100, '0') + ".5";
  EXPECT_DOUBLE_EQ(ToNumber(RtString(longNumber.c_str())), 1e100);
}

TEST(RtStringConversions, ToIntegerReadsDigitsAndSaturates) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Reading stops at the first non-digit, so "3.9" gives 3. A sign must be followed directly by a
  // digit, so "- 5" gives 0, and values beyond the int32 range saturate.
  for (const Case& c :
       {Case{"42", 42}, Case{"  -42abc", -42}, Case{"+7", 7}, Case{"3.9", 3}, Case{"x1", 0}, Case{"", 0},
        Case{"- 5", 0}, Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
        Case{"99999999999", 2147483647}, Case{"-99999999999999999999", -2147483647 - 1}}) {
    EXPECT_EQ(ToInteger(RtString(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(RtStringConversions, FormatNumberIsAFixedPointConversion) {
  struct Case {
    double width;
    double decimals;
    double value;
    const char* text;
  };
  // Width and decimals are truncated, so 4.9 and 0.9 become 4 and 0. A negative width pads on the
  // right, and negative decimals count as 0, so 2.6 rounds to 3. A width that is too small never
  // cuts the digits.
  for (const Case& c :
       {Case{4, 0, 10, "  10"}, Case{4, 0, 12, "  12"}, Case{4.9, 0.9, 3, "   3"}, Case{8, 3, 3.14159, "   3.142"},
        Case{-5, 1, 2, "2.0  "}, Case{0, 2, -1.25, "-1.25"}, Case{4, -3, 2.6, "   3"}, Case{2, 0, 12345, "12345"}}) {
    EXPECT_EQ(Text(FormatNumber(c.width, c.decimals, c.value)), c.text);
  }
}

TEST(RtStringConversions, FormatNumberNeverExceedsItsBuffer) {
  // Widths of either sign are clamped to 143, and decimals to 100, so 1 prints as "1." followed by
  // 100 zeros.
  EXPECT_EQ(FormatNumber(1e9, 0, 1).length, 143u);  // width clamped to 143
  EXPECT_EQ(FormatNumber(-1e9, 0, 1).length, 143u);
  EXPECT_EQ(FormatNumber(0, 1e9, 1).length, 102u);  // "1." and 100 decimals
  // 1e300 with 100 decimals would exceed the buffer, so the text is cut at 143 bytes, keeping its
  // leading digits.
  const RtString huge = FormatNumber(4, 100, 1e300);
  EXPECT_EQ(huge.length, 143u);  // cut, never overflowing
  EXPECT_EQ(Text(huge).substr(0, 2), "10");
}

}  // namespace
}  // namespace kvn
