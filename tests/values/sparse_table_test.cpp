// The sparse slot table: fresh entries read as value-initialised without storage behind them, a
// page is made only by reaching one of its entries, made entries keep their place, and clearing
// gives everything back.
#include "runtime/base/sparse_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kvn {
namespace {

struct Entry {
  int value = 0;
  std::string name;
};

using Table = SparseTable<Entry, 1000, 64>;  // the last page is partly outside the table

TEST(SparseTable, ReadingFreshEntriesMakesNoPage) {
  Table table;
  for (size_t i = 0; i < table.size(); ++i) {
    ASSERT_EQ(table.Peek(i).value, 0) << i;
    ASSERT_TRUE(table.Peek(i).name.empty()) << i;
  }
  EXPECT_EQ(table.PagesMade(), 0u);
  int visited = 0;
  table.ForEachMade([&](size_t, Entry&) { ++visited; });
  EXPECT_EQ(visited, 0);
}

TEST(SparseTable, EntriesKeepTheirValueAndPlaceAsOtherPagesAreMade) {
  Table table;
  Entry* first = &table[5];
  first->value = 7;
  first->name = "woof1.wav";
  EXPECT_EQ(table.PagesMade(), 1u);
  table[999].value = 9;  // the last entry, in the partial page
  table[500].value = 5;
  EXPECT_EQ(table.PagesMade(), 3u);
  EXPECT_EQ(&table[5], first);
  EXPECT_EQ(table.Peek(5).name, "woof1.wav");
  EXPECT_EQ(table.Peek(999).value, 9);
  EXPECT_EQ(table.Peek(6).value, 0);  // a fresh neighbour in a made page

  std::vector<std::pair<size_t, int>> set;
  table.ForEachMade([&](size_t index, Entry& entry) {
    if (entry.value != 0) set.emplace_back(index, entry.value);
  });
  EXPECT_EQ(set, (std::vector<std::pair<size_t, int>>{{5, 7}, {500, 5}, {999, 9}}));
  size_t visits = 0;
  table.ForEachMade([&](size_t index, Entry&) {
    EXPECT_LT(index, table.size());
    ++visits;
  });
  EXPECT_EQ(visits, 64u + 64u + (1000u - 960u));  // never past the table's end
}

TEST(SparseTable, ClearMakesEveryEntryFreshAgain) {
  Table table;
  table[3].value = 1;
  table[700].name = "Penguin.wav";
  table.Clear();
  EXPECT_EQ(table.PagesMade(), 0u);
  EXPECT_EQ(table.Peek(3).value, 0);
  EXPECT_EQ(table[700].name, "");
}

}  // namespace
}  // namespace kvn
