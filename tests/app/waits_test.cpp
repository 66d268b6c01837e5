// The waits that present no frames, driven by a script: each wait takes the next frame's events, and
// a headless wait with nothing left to take ends the program instead of hanging.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/base/clock.h"
#include "runtime/input/input_lifecycle.h"
#include "tests/support/headless_runtime.h"
#include "tests/support/program_end.h"

namespace kvn {
namespace {

class Waits : public ::testing::Test {
 protected:
  void Start(const std::string& script) { ASSERT_TRUE(runtime.Start("waits", script)); }

  test::HeadlessRuntime runtime;
};

TEST_F(Waits, WaitForKeyEndsWithTheScriptedCharacterAndEmptiesTheQueue) {
  Start("0 text x\n3 text ab\n");
  PresentFrame();  // frame 0 queues "x", which the wait throws away first
  const double before = TimerMs();
  WaitForKey();
  EXPECT_FALSE(TypedCharPending());
  EXPECT_GT(TimerMs(), before);
  EXPECT_EQ(PresentedFrames(), 1);
}

TEST_F(Waits, HibernateReturnsEarlyOnAKey) {
  Start("1 key 30 down\n");
  PresentFrame();
  const double before = TimerMs();
  Hibernate();
  EXPECT_EQ(KeyState(30), 1);
  EXPECT_LT(TimerMs() - before, 75.0);
}

TEST_F(Waits, HeadlessWaitWithNothingLeftEndsTheProgram) {
  // The child starts afresh rather than forking a process that holds an OpenGL context.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start("0 text q\n");
  PresentFrame();
  EXPECT_PROGRAM_END(
      {
        ReadTypedKey();
        WaitForKey();
      },
      0, "nothing|no scripted input");
}

}  // namespace
}  // namespace kvn

namespace kvn {
namespace {

TEST_F(Waits, DisabledQuitKeysLeaveEscapeToTheGameButNotAltF4) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start("1 key 1 down\n3 key 56 down\n3 key 62 down\n");
  SetQuitKeyEnabled(0);
  PresentFrame();
  PresentFrame();
  PresentFrame();
  EXPECT_EQ(KeyState(1), 1);
  EXPECT_PROGRAM_END(PresentFrame(), 0, "");
}

TEST(QuitKeys, EnabledByAnyNonzeroNumberIncludingNaN) {
  for (const double value : {1.0, -0.5, std::nan("")}) {
    SetQuitKeyEnabled(0);
    SetQuitKeyEnabled(value);
    EXPECT_EQ(quitKeysEnabled(), 1) << value;
  }
  SetQuitKeyEnabled(0.0);
  EXPECT_EQ(quitKeysEnabled(), 0);
}

}  // namespace
}  // namespace kvn
