// The planner's containers: the fixed ring deque, the node pool and the closed table.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "runtime/pathfind/fixed_deque.h"
#include "runtime/pathfind/node_factory.h"
#include "runtime/pathfind/node_hash_table.h"

namespace kvn {
namespace {

// Every operation, with indices in and out of range, against std::deque; a small capacity makes
// the ring wrap and fill often, where head = tail must tell full from empty.
TEST(FixedDeque, FollowsAModelThroughRandomOperations) {
  for (uint32_t capacity : {1u, 2u, 5u}) {
    FixedDeque<int> deque;
    ASSERT_TRUE(deque.SetCapacity(capacity));
    std::deque<int> model;
    std::mt19937 rng(capacity);
    for (int step = 0; step < 20000; ++step) {
      const int value = step + 1;
      const uint32_t size = static_cast<uint32_t>(model.size());
      const uint32_t i = rng() % (size + 2);
      const bool full = size == capacity;
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << " step " << step << " i " << i);
      switch (rng() % 6) {
        case 0:
          ASSERT_EQ(deque.PushBack(value), !full);
          if (!full) model.push_back(value);
          break;
        case 1:
          ASSERT_EQ(deque.PushFront(value), !full);
          if (!full) model.push_front(value);
          break;
        case 2:
          ASSERT_EQ(deque.PopBack(), size > 0);
          if (size > 0) model.pop_back();
          break;
        case 3:
          ASSERT_EQ(deque.PopFront(), size > 0);
          if (size > 0) model.pop_front();
          break;
        case 4: {
          const bool fits = !full && i <= size;
          ASSERT_EQ(deque.InsertAt(i, value), fits);
          if (fits) model.insert(model.begin() + i, value);
          break;
        }
        case 5: {
          const bool present = i < size;
          ASSERT_EQ(deque.EraseAt(i), present);
          if (present) model.erase(model.begin() + i);
          break;
        }
      }
      ASSERT_EQ(deque.Size(), model.size());
      ASSERT_EQ(deque.IsEmpty(), model.empty());
      ASSERT_EQ(deque.IsFull(), model.size() == capacity);
      ASSERT_EQ(deque.Back(), model.empty() ? 0 : model.back());
      for (uint32_t k = 0; k < model.size(); ++k) ASSERT_EQ(deque.At(k), model[k]) << "element " << k;
      ASSERT_EQ(deque.At(static_cast<uint32_t>(model.size())), 0);
    }
  }
}

TEST(FixedDeque, CapacityZeroHoldsNothingAndSetCapacityEmpties) {
  FixedDeque<int> deque;
  EXPECT_FALSE(deque.PushBack(1));
  EXPECT_FALSE(deque.PushFront(1));
  EXPECT_FALSE(deque.InsertAt(0, 1));
  EXPECT_FALSE(deque.PopBack());
  EXPECT_FALSE(deque.EraseAt(0));
  EXPECT_EQ(deque.Size(), 0u);

  ASSERT_TRUE(deque.SetCapacity(3));
  ASSERT_TRUE(deque.PushBack(7));
  ASSERT_TRUE(deque.SetCapacity(2));
  EXPECT_TRUE(deque.IsEmpty());
  EXPECT_EQ(deque.Capacity(), 2u);
  deque.PushBack(1);
  deque.PushBack(2);
  deque.MakeEmpty();
  EXPECT_EQ(deque.Size(), 0u);
  EXPECT_TRUE(deque.PushFront(3));
  EXPECT_EQ(deque.At(0), 3);
}

TEST(NodeFactory, HandsOutFreshNodesByCount) {
  NodeFactory pool;
  EXPECT_EQ(pool.TakeNode(), nullptr);  // no pool yet
  EXPECT_FALSE(pool.AllocatePool(0));
  EXPECT_FALSE(pool.AllocatePool(-4));

  ASSERT_TRUE(pool.AllocatePool(2));
  Node* a = pool.TakeNode();
  Node* b = pool.TakeNode();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool.TakeNode(), nullptr);
  EXPECT_EQ(pool.Used(), 2u);

  // A refused count keeps the pool and what is handed out.
  EXPECT_FALSE(pool.AllocatePool(0));
  EXPECT_EQ(pool.Capacity(), 2);
  EXPECT_EQ(pool.Used(), 2u);

  // Given back by count: the last one handed out comes again, reset.
  b->x = 5;
  b->g = 3.0f;
  b->parent = a;
  pool.ReturnNode();
  Node* again = pool.TakeNode();
  EXPECT_EQ(again, b);
  EXPECT_EQ(again->x, 0);
  EXPECT_EQ(again->g, 0.0f);
  EXPECT_EQ(again->parent, nullptr);
  EXPECT_EQ(again->next, nullptr);

  for (int i = 0; i < 5; ++i) pool.ReturnNode();
  EXPECT_EQ(pool.Used(), 0u);
  ASSERT_TRUE(pool.AllocatePool(3));
  EXPECT_EQ(pool.Used(), 0u);
  EXPECT_EQ(pool.Capacity(), 3);
}

TEST(NodeHashTable, BucketBitsAreEvenAndAtMost24) {
  struct Case {
    int32_t asked, bits;
  };
  for (const Case c : {Case{9, 8}, Case{30, 24}, Case{8, 8}, Case{1, 0}, Case{0, 0}, Case{-3, 0}, Case{25, 24}}) {
    NodeHashTable table;
    EXPECT_EQ(table.SetBucketBits(c.asked), c.bits) << c.asked;
    EXPECT_EQ(table.BucketCount(), 1u << c.bits) << c.asked;
  }
  NodeHashTable fresh;
  EXPECT_EQ(fresh.Bits(), 0);
  EXPECT_EQ(fresh.BucketCount(), 1u);
}

TEST(NodeHashTable, BucketJoinsTheLowBitsOfColumnAndRow) {
  NodeHashTable table;
  table.SetBucketBits(8);  // 16 x 16 tiling
  EXPECT_EQ(table.BucketOf(1, 2), 1u | (2u << 4));
  EXPECT_EQ(table.BucketOf(17, 34), table.BucketOf(1, 2));
  EXPECT_EQ(table.BucketOf(15, 15), 255u);
  EXPECT_EQ(table.BucketOf(16, 16), 0u);
  table.SetBucketBits(2);
  EXPECT_EQ(table.BucketOf(3, 2), 1u);  // one bit of each
  table.SetBucketBits(0);
  EXPECT_EQ(table.BucketOf(123, 456), 0u);
}

class NodeHashTableChain : public testing::Test {
 protected:
  // Three nodes in one bucket of a 16-bucket table, one elsewhere.
  void SetUp() override {
    table.SetBucketBits(4);
    const int32_t cells[4][2] = {{1, 1}, {5, 1}, {1, 9}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
      nodes[i].x = cells[i][0];
      nodes[i].y = cells[i][1];
      ASSERT_TRUE(table.InsertNode(&nodes[i]));
    }
    ASSERT_EQ(table.BucketOf(1, 1), table.BucketOf(5, 9));
  }
  NodeHashTable table;
  Node nodes[4];
};

TEST_F(NodeHashTableChain, FindsInsertsOnceAndRemovesFromAnyPlaceInTheChain) {
  NodeCursor cursor;
  EXPECT_FALSE(table.InsertNode(&nodes[1]));  // already in
  EXPECT_FALSE(table.InsertNode(nullptr));
  EXPECT_EQ(table.Count(), 4u);
  for (Node& node : nodes) EXPECT_EQ(table.FindNode(node.x, node.y, cursor), &node);
  EXPECT_EQ(table.FindNode(9, 5, cursor), nullptr);  // same bucket, no node
  EXPECT_EQ(table.RemoveFoundNode(cursor), nullptr);

  // The chain runs 2, 1, 0: take its end, then its head, then the last one. The nodes left keep
  // their places (and refuse to enter twice).
  const int order[] = {0, 2, 1};
  for (int k = 0; k < 3; ++k) {
    const int i = order[k];
    ASSERT_EQ(table.FindNode(nodes[i].x, nodes[i].y, cursor), &nodes[i]);
    EXPECT_EQ(table.RemoveFoundNode(cursor), &nodes[i]);
    EXPECT_EQ(table.FindNode(nodes[i].x, nodes[i].y, cursor), nullptr);
    for (int later = k + 1; later < 3; ++later) {
      const Node& left = nodes[order[later]];
      EXPECT_EQ(table.FindNode(left.x, left.y, cursor), &left);
      EXPECT_FALSE(table.InsertNode(&nodes[order[later]]));
    }
  }
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.FindNode(2, 1, cursor), &nodes[3]);
  // A removed node can come back.
  EXPECT_TRUE(table.InsertNode(&nodes[2]));
  EXPECT_EQ(table.FindNode(1, 9, cursor), &nodes[2]);
}

TEST_F(NodeHashTableChain, CursorSurvivesChangesToTheChainAfterFindNode) {
  NodeCursor cursor;
  ASSERT_EQ(table.FindNode(1, 9, cursor), &nodes[2]);  // head of its chain
  Node newcomer;
  newcomer.x = 9;
  newcomer.y = 5;
  ASSERT_TRUE(table.InsertNode(&newcomer));  // now the head
  EXPECT_EQ(table.RemoveFoundNode(cursor), &nodes[2]);
  EXPECT_EQ(table.FindNode(9, 5, cursor), &newcomer);
  EXPECT_EQ(table.FindNode(5, 1, cursor), &nodes[1]);
  EXPECT_EQ(table.FindNode(1, 1, cursor), &nodes[0]);

  // A node removed through another cursor is not removed twice.
  NodeCursor other;
  ASSERT_EQ(table.FindNode(5, 1, cursor), &nodes[1]);
  ASSERT_EQ(table.FindNode(5, 1, other), &nodes[1]);
  EXPECT_EQ(table.RemoveFoundNode(other), &nodes[1]);
  EXPECT_EQ(table.RemoveFoundNode(cursor), nullptr);
  EXPECT_EQ(table.Count(), 3u);
}

TEST_F(NodeHashTableChain, ReleaseAllGivesEveryNodeBackToThePool) {
  NodeFactory pool;
  ASSERT_TRUE(pool.AllocatePool(6));
  for (int i = 0; i < 5; ++i) pool.TakeNode();
  table.ReleaseAll(pool);
  EXPECT_EQ(pool.Used(), 1u);  // four came back
  EXPECT_EQ(table.Count(), 0u);
  NodeCursor cursor;
  for (Node& node : nodes) {
    EXPECT_EQ(table.FindNode(node.x, node.y, cursor), nullptr);
    EXPECT_TRUE(table.InsertNode(&node));  // out of the table, so free to enter again
  }
}

TEST_F(NodeHashTableChain, NewBucketsDropTheOldNodes) {
  EXPECT_EQ(table.SetBucketBits(8), 8);
  EXPECT_EQ(table.Count(), 0u);
  NodeCursor cursor;
  EXPECT_EQ(table.FindNode(1, 1, cursor), nullptr);
  EXPECT_TRUE(table.InsertNode(&nodes[0]));
}

}  // namespace
}  // namespace kvn
