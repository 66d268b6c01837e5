// The clock's sleeps on both clocks: the absolute sleep and the busy-wait step, and on the virtual
// clock the exact amounts they move it by.
#include <gtest/gtest.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

// Runs the test body on the clock asked for and puts the previous one back.
class Clock : public ::testing::Test {
 protected:
  void UseVirtualClock(bool on) { State().virtualClock = on; }
  void TearDown() override { State().virtualClock = previous_; }

 private:
  bool previous_ = State().virtualClock;
};

TEST_F(Clock, VirtualSleepUntilMovesToTheTargetAndNeverBack) {
  UseVirtualClock(true);
  const int64_t start = CounterValue();
  SleepUntil(start + 12345);
  EXPECT_EQ(CounterValue(), start + 12345);
  SleepUntil(start);  // already passed
  EXPECT_EQ(CounterValue(), start + 12345);
  SpinWait();
  EXPECT_EQ(CounterValue(), start + 12345 + 50);
  SleepMs(3);
  EXPECT_EQ(CounterValue(), start + 12345 + 50 + 3000);
}

TEST_F(Clock, RealSleepUntilWakesNoEarlierThanTheTarget) {
  UseVirtualClock(false);
  for (const int64_t aheadMicros : {-5000, 0, 300, 20000}) {
    const int64_t target = CounterValue() + aheadMicros;
    SleepUntil(target);
    const int64_t woke = CounterValue();
    EXPECT_GE(woke, target) << aheadMicros;
    EXPECT_LT(woke, target + 2000000) << aheadMicros;  // hang guard only: the machine may be busy
  }
}

}  // namespace
}  // namespace kvn::platform
