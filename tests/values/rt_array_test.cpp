// RtArray: dimensioning shapes and capacities, element layout, the bounds rule (negative first
// index, truncated number indices), the failure report and program end, copying, resizing by kind
// and the partition sort with its order of equal elements.
#include "runtime/values/rt_array.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/base/end_handler.h"
#include "tests/support/program_end.h"
#include "tests/support/test_support.h"

namespace hiscore {

// The shape of the game's online hiscore entry: a record with a number first.
struct Entry {
  // The fields are laid out like a game record, so the array code is exercised with a struct that
  // mixes owned strings and plain numbers.
  double number = 0;
  kvn::RtString name;
  double score = 0;
};
// Sits in Entry's namespace so that an unqualified Reset call on an Entry finds it. It zeroes both
// numbers and empties the name with kvn's own Reset.
void Reset(Entry& entry) {
  entry.number = 0;
  kvn::Reset(entry.name);
  entry.score = 0;
}

}  // namespace hiscore

namespace kvn {
namespace {

using hiscore::Entry;

TEST(RtArrayDim, OneDimensionByKind) {
  RtArray<double> numbers;
  // Zero extents mark unused dimensions, so only the first extent counts here. Every new element
  // starts at zero.
  DimArray(numbers, 10, 0, 0, 0);
  EXPECT_EQ(numbers.dimensions, 1);
  EXPECT_EQ(numbers.count, 10);
  EXPECT_EQ(numbers.capacity, 16);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(numbers(i), 0);

  RtArray<RtString> strings;
  DimArray(strings, 10);
  // The capacity depends on the element kind: ten strings get 64 slots, where ten doubles get 16.
  EXPECT_EQ(strings.capacity, 64);
  EXPECT_EQ(strings(9).length, 0u);

  RtArray<int32_t> integers;
  DimArray(integers, 8);
  EXPECT_EQ(integers.capacity, 16);  // rounded down to 8, plus 8
  RtArray<Entry> records;
  DimArray(records, 64);
  EXPECT_EQ(records.capacity, 128);
}

TEST(RtArrayDim, StridesAndElementOffsets) {
  RtArray<double> grid;
  // stride1 is dim0 and stride2 is dim0 * dim1, so an element sits at i0 + i1 * stride1 + ... For
  // (3, 2) that is 3 + 2 * 20 = 43. The last element (19, 14) is 19 + 14 * 20 = 299.
  DimArray(grid, 20, 15, 0, 0);
  EXPECT_EQ(grid.dimensions, 2);
  EXPECT_EQ(grid.stride1, 20);
  EXPECT_EQ(grid.stride2, 300);
  EXPECT_EQ(grid.stride3, 0);
  EXPECT_EQ(grid.count, 300);
  EXPECT_EQ(&grid(3, 2), grid.data + 43);
  EXPECT_EQ(ArrayElement(grid, 19, 14), grid.data + 299);

  RtArray<int32_t> cube;
  // For (1, 2, 3, 4) the offset is 1 + 2 * 2 + 3 * 6 + 4 * 24 = 119, the last of 2 * 3 * 4 * 5 =
  // 120 elements.
  DimArray(cube, 2, 3, 4, 5);
  EXPECT_EQ(cube.dimensions, 4);
  EXPECT_EQ(cube.stride1, 2);
  EXPECT_EQ(cube.stride2, 6);
  EXPECT_EQ(cube.stride3, 24);
  EXPECT_EQ(cube.count, 120);
  EXPECT_EQ(&cube(1, 2, 3, 4), cube.data + 119);
  // Numbers 0 to 3 name the four extents; 4, 5 and -1 lie outside them and give 0.
  for (int which = 0; which < 6; ++which) {
    const int expected[6] = {2, 3, 4, 5, 0, 0};
    EXPECT_EQ(ArrayExtent(cube, which), expected[which]);
  }
  EXPECT_EQ(ArrayExtent(cube, -1), 0);
}

// A first extent of zero or below empties the shape. The doubles keep a block of capacity 8, while
// the strings drop their block entirely and return to a null pointer with capacity 0.
TEST(RtArrayDim, ZeroFirstExtentReleasesTheBlock) {
  RtArray<double> numbers;
  DimArray(numbers, 100);
  DimArray(numbers, 0, 0, 0, 0);
  EXPECT_NE(numbers.data, nullptr);
  EXPECT_EQ(numbers.capacity, 8);
  EXPECT_EQ(numbers.dimensions, 0);
  EXPECT_EQ(numbers.count, 0);

  RtArray<RtString> strings;
  DimArray(strings, 3);
  DimArray(strings, -4);
  EXPECT_EQ(strings.data, nullptr);
  EXPECT_EQ(strings.capacity, 0);
  EXPECT_EQ(strings.dim0, 0);
}

// A new count that fits the capacity keeps the same block and resets every element. 17 doubles
// exceed the 16 slots and get a new capacity of 16 + 8 = 24.
TEST(RtArrayDim, RedimensionReusesAFittingBlockAndResetsIt) {
  RtArray<RtString> names;
  DimArray(names, 10);
  names(2) = "a name long enough to own storage";
  RtString* block = names.data;
  DimArray(names, 5, 2);
  EXPECT_EQ(names.data, block);
  EXPECT_EQ(names(2).length, 0u);
  EXPECT_GT(names(2).capacity, 0u);  // reset, keeping its storage

  RtArray<double> numbers;
  DimArray(numbers, 10);
  numbers(3) = 7;
  double* numberBlock = numbers.data;
  DimArray(numbers, 12);  // fits the capacity of 16
  EXPECT_EQ(numbers.data, numberBlock);
  EXPECT_EQ(numbers(3), 0);
  DimArray(numbers, 17);
  EXPECT_EQ(numbers.capacity, 24);
}

// A negative later extent is taken as 0, so this shape has one dimension of 4 elements.
TEST(RtArrayDim, NegativeLaterExtentsCountAsUnused) {
  RtArray<double> a;
  DimArray(a, 4, -2, 0, 0);
  EXPECT_EQ(a.dim1, 0);
  EXPECT_EQ(a.dimensions, 1);
  EXPECT_EQ(a.count, 4);
}

// A negative first index counts from the end (index + dim0), so -1 gives 9 and -10 gives 0. A
// number index is truncated toward zero before that rule applies, so -1.9 becomes -1 and then 9.
TEST(RtArrayAccess, NegativeFirstIndexAndTruncatedNumbers) {
  RtArray<double> a;
  DimArray(a, 10);
  for (int i = 0; i < 10; ++i) a(i) = i;
  EXPECT_EQ(a(-1), 9);
  EXPECT_EQ(a(-10), 0);
  EXPECT_EQ(a(2.9), 2);
  EXPECT_EQ(a(-0.5), 0);  // truncates to 0, not to -1
  EXPECT_EQ(a(-1.9), 9);
  EXPECT_EQ(a(3.0, 0.7), 3);  // an unused dimension takes index 0 only

  RtArray<double> grid;
  DimArray(grid, 4, 3);
  // The wrap applies to the first index in two dimensions as well: -1 becomes 3.
  grid(-1, 2) = 5;
  EXPECT_EQ(grid(3, 2), 5);
}

// Each report lists the used extents after "bounds:" and the indices after "access:", each in a
// four-wide bracket, and the program ends with code 9.
TEST(RtArrayAccessDeath, ReportsBoundsAndEnds) {
  struct Case {
    const char* name;
    void (*access)();
    const char* report;
  };
  const Case cases[] = {
      {"past the end",
       [] {
         RtArray<double> a;
         DimArray(a, 10);
         a(12) = 1;
       },
       "bounds: \\[  10\\]\naccess: \\[  12\\]\n"},
      {"negative beyond the start",
       [] {
         RtArray<double> a;
         DimArray(a, 10);
         // -11 wraps to -11 + 10 = -1, which is still outside, so the report shows -1 rather than
         // -11.
         a(-11) = 1;
       },
       "bounds: \\[  10\\]\naccess: \\[  -1\\]\n"},
      {"second index",
       [] {
         RtArray<RtString> a;
         DimArray(a, 20, 15);
         a(3, 15) = "x";
       },
       "bounds: \\[  20\\]\\[  15\\]\naccess: \\[   3\\]\\[  15\\]\n"},
      {"index of an unused dimension",
       [] {
         RtArray<int32_t> a;
         DimArray(a, 5);
         // The report lists indices only for the used dimensions, so the stray 1 is not shown.
         a(0, 1) = 1;
       },
       "bounds: \\[   5\\]\naccess: \\[   0\\]\n"},
      {"before dimensioning",
       [] {
         RtArray<Entry> a;
         a(0).score = 1;
       },
       "bounds: \\[   0\\]\naccess: \\[   0\\]\n"},
      {"huge number index",
       [] {
         RtArray<double> a;
         DimArray(a, 3);
         a(1e300) = 1;
       },
       "bounds: \\[   3\\]\naccess: \\[2147483647\\]\n"},
      // Beyond the int32 range an index saturates; wrapping around would land on element 1.
      {"number index that would wrap to a valid one",
       [] {
         RtArray<double> a;
         DimArray(a, 3);
         a(4294967297.0) = 1;
       },
       "bounds: \\[   3\\]\naccess: \\[2147483647\\]\n"},
      {"integer index that would wrap to a valid one",
       [] {
         RtArray<double> a;
         DimArray(a, 3);
         a(int64_t{4294967297}) = 1;
       },
       "bounds: \\[   3\\]\naccess: \\[2147483647\\]\n"},
      {"huge negative number index, counted from the end",
       [] {
         RtArray<double> a;
         DimArray(a, 3);
         // -1e300 saturates to INT32_MIN, and the wrap then adds 3, giving -2147483645. NaN
         // truncates to INT32_MIN as well, so it gives the same report.
         a(-1e300) = 1;
       },
       "bounds: \\[   3\\]\naccess: \\[-2147483645\\]\n"},
      {"not-a-number index",
       [] {
         RtArray<double> a;
         DimArray(a, 3);
         a(std::nan("")) = 1;
       },
       "bounds: \\[   3\\]\naccess: \\[-2147483645\\]\n"},
      {"second index beyond the int32 range",
       [] {
         RtArray<double> a;
         DimArray(a, 3, 2);
         a(0, 1e10) = 1;
       },
       "bounds: \\[   3\\]\\[   2\\]\naccess: \\[   0\\]\\[2147483647\\]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_PROGRAM_END(c.access(), 9, c.report) << c.name;
  }
}

// When an end is already under way (here: a failed access inside the end handler), a failed access
// reports, yields a reset scratch element and lets the caller continue.
TEST(RtArrayAccessDeath, FailedAccessDuringAnEndYieldsAResetScratchElement) {
  // The expected pattern is not anchored, so the report for index 5 may come first. The report
  // that must sit right before the scratch line is the one for index 7.
  EXPECT_EXIT(
      {
        SetEndHandler([] {
          RtArray<RtString> names;
          DimArray(names, 2);
          names(5) = "lost";
          RtString& scratch = names(7);
          // The scratch element is empty even though "lost" was written to one on the previous
          // failed access, and the code stays 9.
          std::fprintf(stderr, "scratch \"%s\" code %d\n", scratch.c_str(), LastError().code);
          std::_Exit(0);
        });
        EndProgram();
      },
      testing::ExitedWithCode(0), "bounds: \\[   2\\]\naccess: \\[   7\\]\nscratch \"\" code 9\n");
}

TEST(RtArrayDimDeath, UnallocatableCountIsOutOfMemory) {
  // 65536 * 65536 is 2^32 elements, which cannot be held, so the program ends with 7.
  EXPECT_PROGRAM_END(
      {
        RtArray<double> a;
        DimArray(a, 65536, 65536);
      },
      7, "");
}

TEST(RtArrayCopy, CopyArrayMakesAnIndependentArrayOfTheSameShape) {
  RtArray<double> source;
  DimArray(source, 3, 2);
  for (int i = 0; i < 6; ++i) source.data[i] = i + 1;
  RtArray<double> target;
  DimArray(target, 50);
  // The target's 50-element shape is replaced by the source's 3 x 2. (2, 1) is offset 2 + 1 * 3 =
  // 5, which holds 6.
  CopyArray(target, source);
  EXPECT_EQ(target.dim0, 3);
  EXPECT_EQ(target.dim1, 2);
  EXPECT_EQ(target.count, 6);
  EXPECT_EQ(target(2, 1), 6);
  target(0, 0) = 99;
  EXPECT_EQ(source(0, 0), 1);

  CopyArray(source, source);  // onto itself: unchanged
  EXPECT_EQ(source(2, 1), 6);

  RtArray<RtString> names;
  DimArray(names, 2);
  names(1) = "Alma";
  // The copy constructor copies the strings themselves, so a later write to names leaves copy
  // unchanged.
  RtArray<RtString> copy(names);
  names(1) = "Bert";
  EXPECT_STREQ(copy(1).c_str(), "Alma");
}

TEST(RtArrayCopy, DimArrayFromList) {
  RtArray<int32_t> a;
  const int32_t values[] = {4, 8, 15, 16};
  // Builds a one-dimensional array from the first n values; a count of 0 leaves it empty.
  DimArrayFromList(a, 4, values);
  EXPECT_EQ(a.dimensions, 1);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a(-1), 16);
  DimArrayFromList(a, 0, values);
  EXPECT_EQ(a.count, 0);
}

TEST(RtArrayResize, RecordsKeepCommonElements) {
  RtArray<Entry> table;
  DimArray(table, 10);
  for (int i = 0; i < 10; ++i) {
    table(i).number = i + 1;
    table(i).name = RtString("P") + i;
  }
  // Growing keeps each element at its index and adds reset ones; shrinking keeps indices 0 to 4.
  ResizeArray(table, 12);
  EXPECT_EQ(table.count, 12);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table(i).number, i + 1);
    EXPECT_EQ(table(i).name, RtString("P") + i);
  }
  EXPECT_EQ(table(10).number, 0);
  EXPECT_EQ(table(11).name.length, 0u);
  ResizeArray(table, 5);
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table(4).name, "P4");
}

TEST(RtArrayResize, EveryIndexOfEveryKindIsKept) {
  RtArray<double> numbers;
  DimArray(numbers, 3, 2);
  RtArray<RtString> strings;
  DimArray(strings, 2, 2, 2);
  for (int i1 = 0; i1 < 2; ++i1) {
    for (int i0 = 0; i0 < 3; ++i0) numbers(i0, i1) = i0 * 10 + i1;
    for (int i2 = 0; i2 < 2; ++i2) {
      for (int i0 = 0; i0 < 2; ++i0) strings(i0, i1, i2) = RtString(i0 * 100 + i1 * 10 + i2);
    }
  }
  // Elements are kept by index, not by offset. (0, 1) sat at offset 3 with a first extent of 3 and
  // must move to offset 4 under the new first extent of 4.
  ResizeArray(numbers, 4, 3);
  ResizeArray(strings, 3, 2, 3);
  for (int i1 = 0; i1 < 3; ++i1) {
    for (int i0 = 0; i0 < 4; ++i0) {
      EXPECT_EQ(numbers(i0, i1), i0 < 3 && i1 < 2 ? i0 * 10 + i1 : 0) << i0 << "," << i1;
    }
  }
  for (int i2 = 0; i2 < 3; ++i2) {
    for (int i1 = 0; i1 < 2; ++i1) {
      for (int i0 = 0; i0 < 3; ++i0) {
        const RtString expected = i0 < 2 && i2 < 2 ? RtString(i0 * 100 + i1 * 10 + i2) : RtString();
        EXPECT_EQ(strings(i0, i1, i2), expected) << i0 << "," << i1 << "," << i2;
      }
    }
  }
}

TEST(RtArrayResize, FirstExtentBelowOneEmptiesTheShapeOnly) {
  RtArray<double> a;
  DimArray(a, 30, 2);
  double* block = a.data;
  // 0.5 counts as below 1, so the shape is emptied while the block and its 64 slots stay. 60
  // doubles had rounded down to 56, plus 8.
  ResizeArray(a, 0.5);
  EXPECT_EQ(a.data, block);
  EXPECT_EQ(a.capacity, 64);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.dim0, 0);
  EXPECT_EQ(a.dim1, 0);
  EXPECT_EQ(a.dimensions, 0);
  EXPECT_EQ(a.stride1, 0);
}

// Records carry their original position in score so the order of equal keys can be checked.
std::vector<std::pair<double, double>> SortedRecords(const std::vector<double>& keys, auto compare) {
  // Builds one record per key, sorts the records, and returns each one's key with its original
  // position.
  RtArray<Entry> records;
  DimArray(records, static_cast<int32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    records(i).number = keys[i];
    records(i).score = static_cast<double>(i);
  }
  SortArray(records, compare);
  std::vector<std::pair<double, double>> result;
  for (const Entry& e : records) result.emplace_back(e.number, e.score);
  return result;
}

TEST(RtArraySort, OrderOfEqualElements) {
  using Sorted = std::vector<std::pair<double, double>>;
  auto byNumber = [](const Entry& a, const Entry& b) { return a.number - b.number; };
  // The expected pairs pin the exact permutation the partition sort makes. Among five keys, equal
  // keys keep their first-to-last order, but two or three all-equal keys come out reversed, so the
  // sort is not stable.
  EXPECT_EQ(SortedRecords({5, 3, 5, 1, 3}, byNumber), (Sorted{{1, 3}, {3, 1}, {3, 4}, {5, 0}, {5, 2}}));
  // With no callback the records come out as byNumber orders them, by their leading number.
  EXPECT_EQ(SortedRecords({5, 3, 5, 1, 3}, nullptr), (Sorted{{1, 3}, {3, 1}, {3, 4}, {5, 0}, {5, 2}}));
  EXPECT_EQ(SortedRecords({7, 7}, byNumber), (Sorted{{7, 1}, {7, 0}}));
  EXPECT_EQ(SortedRecords({7, 7, 7}, byNumber), (Sorted{{7, 2}, {7, 1}, {7, 0}}));
  // A callback result is truncated: differences below 1 count as equal.
  auto scaled = [](const Entry& a, const Entry& b) { return (a.number - b.number) * 0.7; };
  // (2 - 1) * 0.7 truncates to 0, so the two keys count as equal and are reversed as in the {7, 7}
  // case.
  EXPECT_EQ(SortedRecords({1, 2}, scaled), (Sorted{{2, 1}, {1, 0}}));
  double (*none)(const Entry&, const Entry&) = nullptr;
  // A typed null function pointer acts like no callback, giving ascending order.
  EXPECT_EQ(SortedRecords({2, 1}, none), (Sorted{{1, 1}, {2, 0}}));
}

TEST(RtArraySort, SortsNumbersStringsAndOnlyTheFirstDimension) {
  RtArray<double> numbers;
  const double values[] = {3, -1, 2.5, 10, 0, 2.5, -7};
  DimArrayFromList(numbers, 7, values);
  SortArray(numbers);
  EXPECT_EQ(std::vector<double>(numbers.begin(), numbers.end()), (std::vector<double>{-7, -1, 0, 2.5, 2.5, 3, 10}));
  // A callback of b - a turns the order around, so the result is descending.
  SortArray(numbers, [](double a, double b) { return b - a; });
  EXPECT_EQ(numbers(0), 10);
  EXPECT_EQ(numbers(-1), -7);

  RtArray<RtString> names;
  DimArray(names, 4, 2);
  names(0) = "b";
  names(1) = "B";
  names(2) = "\xE9t\xE9";
  names(3) = "a";
  names(0, 1) = "untouched";
  // Only the first column is sorted, by unsigned byte value: "B" comes before "a", and a leading
  // byte above 0x7F sorts after both. (0, 1) is not moved.
  SortArray(names);
  EXPECT_EQ(names(0), "B");
  EXPECT_EQ(names(1), "a");
  EXPECT_EQ(names(2), "b");
  EXPECT_EQ(names(3), "\xE9t\xE9");
  EXPECT_EQ(names(0, 1), "untouched");

  RtArray<double> single;
  DimArray(single, 1);
  single(0) = 4;
  SortArray(single);
  EXPECT_EQ(single(0), 4);
}

// Callbacks that contradict themselves must not move the cursors out of the array.
TEST(RtArraySort, InconsistentCallbacksStayInside) {
  for (double answer : {1.0, -1.0, 5.0}) {
    RtArray<double> a;
    DimArray(a, 37);
    // 17 and 37 share no factor, so (i * 17) % 37 takes each value from 0 to 36 once, and any
    // permutation of them sums to 666.
    for (int i = 0; i < 37; ++i) a(i) = (i * 17) % 37;
    SortArray(a, [answer](double, double) { return answer; });
    double sum = 0;
    for (double v : a) sum += v;
    EXPECT_EQ(sum, 36 * 37 / 2);  // still a permutation
  }
}

}  // namespace
}  // namespace kvn
