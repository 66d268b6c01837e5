// Keyboard state from scripted keys: scan-code reads, the self-refresh after 128 queries with its
// wait step, the virtual-key fallback with its German table, and the state kept while the window is
// inactive.
#include "tests/input/input_fixture.h"

namespace kvn::test {
namespace {

using Keyboard = InputTest;

TEST_F(Keyboard, KeysReadByScanCode) {
  Start("0 key 32 down\n0 key 205 down\n");
  NextFrame();
  struct Case {
    double code;
    int down;
  };
  const Case cases[] = {{32, 1}, {205, 1}, {30, 0}, {32 + 256, 1}, {32.9, 1}, {-1, 0}, {255, 0}, {NAN, 0}, {1e30, 0}};
  for (const Case& c : cases) EXPECT_EQ(KeyState(c.code), c.down) << c.code;
  EXPECT_TRUE(AnyKeyDown());
}

TEST_F(Keyboard, QueriesRefreshTheKeyboardOnceAfter128) {
  // The self-refresh of a key-polling loop runs the installed wait step, which here takes the next
  // frame's input as the application's does: key 30 goes down at the first refresh and would go up
  // again at a second one.
  Start("1 key 30 down\n2 key 30 up\n");
  static int steps = 0;
  steps = 0;
  SetKeyboardWaitStep([] {
    ++steps;
    platform::ScriptWaitStep(false);
  });
  NextFrame();
  for (int call = 1; call <= 200; ++call) {
    const int expected = call >= 129 ? 1 : 0;
    ASSERT_EQ(KeyState(30), expected) << "call " << call;
  }
  EXPECT_EQ(steps, 1);
}

TEST_F(Keyboard, WithoutAKeyboardDeviceKeysAreVirtualKeysOfTheGermanTable) {
  setenv("KVN_NO_KEYBOARD_DEVICE", "1", 1);
  struct Case {
    int pressed;  // scan code of the scripted key (a US keyboard)
    int queried;
    int down;
  };
  const Case cases[] = {
      {44, 0x15, 1},  // the US Z key is the German Z ('Z' in the Y position)
      {44, 0x2C, 0}, {21, 0x2C, 1}, {21, 0x15, 0}, {28, 0x00, 1},  // scan code 0 answers for Enter
      {28, 0x1C, 1}, {28, 0x9C, 1}, {26, 0x0C, 1},                 // '[' is the key the German table puts at 0x0C
      {42, 54, 1},                                                 // both shift keys are one virtual key
      {57, 57, 1},   {200, 200, 1}, {59, 59, 1},   {30, 31, 0},
  };
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i)
    script += std::to_string(2 * i) + " key " + std::to_string(cases[i].pressed) + " down\n" +
              std::to_string(2 * i + 1) + " key " + std::to_string(cases[i].pressed) + " up\n";
  Start(script);
  for (const Case& c : cases) {
    NextFrame();
    EXPECT_EQ(KeyState(c.queried), c.down) << c.pressed << " as " << c.queried;
    EXPECT_TRUE(AnyKeyDown()) << c.pressed;
    NextFrame();
    EXPECT_EQ(KeyState(c.queried), 0) << c.pressed << " released";
  }
}

TEST_F(Keyboard, ATapWithinOneFrameIsDownForThatFrameOnly) {
  // Key 30 (A) is pressed and released inside frame 1; the frame's poll sees it down and every
  // query of that frame answers 1, through the keyboard device and through the virtual-key fallback.
  for (const bool device : {true, false}) {
    if (!device) setenv("KVN_NO_KEYBOARD_DEVICE", "1", 1);
    Start("1 key 30 down\n1 key 30 up\n");
    const int expected[] = {0, 1, 0};
    for (const int down : expected) {
      NextFrame();
      for (int query = 0; query < 3; ++query) EXPECT_EQ(KeyState(30), down) << (device ? "device" : "fallback");
      EXPECT_EQ(AnyKeyDown(), down == 1) << (device ? "device" : "fallback");
    }
    ReleaseInput();
    platform::DestroyWindow(window);
    window = nullptr;
    unsetenv("KVN_NO_KEYBOARD_DEVICE");
  }
}

TEST_F(Keyboard, KeysStayAsLastReadWhileTheWindowIsInactive) {
  Start("0 key 30 down\n1 focus lost\n1 key 30 up\n2 focus gained\n");
  NextFrame();
  EXPECT_EQ(KeyState(30), 1);
  NextFrame();
  EXPECT_EQ(KeyState(30), 1);
  NextFrame();
  EXPECT_EQ(KeyState(30), 0);
  EXPECT_FALSE(AnyKeyDown());
}

}  // namespace
}  // namespace kvn::test
