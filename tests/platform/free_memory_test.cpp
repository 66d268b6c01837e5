// Giving free heap memory back: what the program freed leaves the resident set, where the allocator
// alone would keep it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/platform/platform.h"
#include "tests/support/test_support.h"

namespace kvn::platform {
namespace {

TEST(ReturnFreeMemory, FreedHeapLeavesTheResidentSet) {
#if defined(KVN_SANITIZE)
  GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
  void* top = test::LeaveFreedHeap();
  ASSERT_NE(top, nullptr);
  const long freed = test::RssAnonKb();
  ReturnFreeMemory();  // half of the 48 MB at least, whatever else the process holds
  const long returned = test::RssAnonKb();
  std::free(top);
  ASSERT_GT(freed, 0);
  EXPECT_GT(freed - returned, 24 * 1024) << "resident after the frees " << freed << " kB, after the return " << returned
                                         << " kB";
}

}  // namespace
}  // namespace kvn::platform
