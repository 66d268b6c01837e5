// Input inside the running frame loop: scripted key, text and Enter events reach KeyState and the
// typed-character queue through PresentFrame, as the game sees them.
#include <gtest/gtest.h>

#include <string>

#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/input/input_lifecycle.h"
#include "tests/support/headless_runtime.h"

namespace kvn {
namespace {

TEST(InputInTheFrame, ScriptedEventsArriveThroughPresentFrame) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("input frame test",
                            "0 key 32 down\n0 text ab\n1 key 32 up\n1 key 28 down\n2 key 28 up\n2 key 14 down\n"));
  ASSERT_TRUE(InputExists());

  PresentFrame();
  EXPECT_EQ(KeyState(32), 1);
  EXPECT_STREQ(ReadTypedKey().c_str(), "a");
  EXPECT_STREQ(ReadTypedKey().c_str(), "b");
  EXPECT_FALSE(TypedCharPending());

  PresentFrame();
  EXPECT_EQ(KeyState(32), 0);
  EXPECT_EQ(KeyState(28), 1);
  EXPECT_STREQ(ReadTypedKey().c_str(), "\n");  // Enter types its character

  PresentFrame();
  EXPECT_STREQ(ReadTypedKey().c_str(), "\b");
  EXPECT_TRUE(ReadTypedKey().empty());

  // A pointer placed by the program stays where it was put through the frame's input poll.
  MoveMouse(200, 100);
  PresentFrame();
  double x = -1, y = -1, b1 = -1, b2 = -1;
  ReadMouse(&x, &y, &b1, &b2);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(b1, 0);
  EXPECT_EQ(b2, 0);
}

}  // namespace
}  // namespace kvn
