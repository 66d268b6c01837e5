// Scripted input as the runtime receives it: relative screenshot paths, the Alt key held with a key
// press, the scripted game controller turned into the keys a player expects, and the scripted mouse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/platform/automation.h"
#include "runtime/platform/game_controllers.h"
#include "runtime/platform/scan_codes.h"

namespace kvn::platform {
namespace {

// Loads a script as KVN_SCRIPT names it; the script is dropped again at the end.
class LoadedScript : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("KVN_SCRIPT");
    std::string error;
    LoadScriptFromEnvironment(&error);
    std::filesystem::remove(path_);
  }
  void Load(const std::string& text) {
    std::ofstream(path_) << text;
    setenv("KVN_SCRIPT", path_.c_str(), 1);
    std::string error;
    ASSERT_TRUE(LoadScriptFromEnvironment(&error)) << error;
  }
  // Begins the next frame and reads the keyboard as its poll does.
  void NextFrame(uint8_t keys[kKeyCount]) {
    ScriptBeginFrame();
    PollInput();
    ReadKeyboard(keys);
  }
  std::vector<Event> PumpedEvents() {
    std::vector<Event> events;
    for (Event event; ScriptPollEvent(&event);) events.push_back(event);
    return events;
  }

  std::string path_ =
      (std::filesystem::temp_directory_path() / ("kvn-script-" + std::to_string(getpid()) + ".txt")).string();
};

TEST_F(LoadedScript, RelativeScreenshotsLandWhereTheProgramStarted) {
  Load("0 shot shots/title.png\n0 shot /abs/end.png\n");
  ScriptBeginFrame();
  const std::vector<Event> events = PumpedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, std::filesystem::current_path().generic_string() + "/shots/title.png");
  EXPECT_EQ(events[1].text, "/abs/end.png");
}

TEST_F(LoadedScript, KeyPressesCarryTheAltKey) {
  // A frame's key states are all applied before its key presses are delivered.
  Load("0 key 56 down\n0 key 28 down\n1 key 28 up\n1 key 56 up\n2 key 87 down\n3 key 184 down\n3 key 28 down\n");
  uint8_t keys[kKeyCount];
  const std::pair<int, bool> expected[][2] = {{{56, true}, {28, true}}, {}, {{87, false}}, {{184, true}, {28, true}}};
  for (const auto& frame : expected) {
    NextFrame(keys);
    std::vector<Event> downs;
    for (const Event& event : PumpedEvents())
      if (event.type == EventType::KeyDown) downs.push_back(event);
    size_t i = 0;
    for (const auto& [code, alt] : frame) {
      if (code <= 0) continue;  // no key pressed, or an unused place of the row
      ASSERT_LT(i, downs.size());
      EXPECT_EQ(downs[i].scanCode, code);
      EXPECT_EQ(downs[i].alt, alt) << "key " << code;
      ++i;
    }
    EXPECT_EQ(i, downs.size());
  }
}

TEST_F(LoadedScript, TheControllerHoldsThePlayersKeys) {
  Load(
      "0 pad start down\n"
      "1 pad start up\n1 pad dpad-left down\n1 pad south down\n"
      "2 pad dpad-left up\n2 pad south up\n2 pad stick 20000 -30000\n"
      "3 pad stick 16383 -16383\n3 pad back down\n"
      "4 pad back up\n4 pad stick -32768 32767\n4 pad dpad-down down\n");
  const std::vector<std::vector<int>> held = {
      {scan::kKey1}, {scan::kLeft, scan::kSpace}, {scan::kRight, scan::kUp}, {scan::kKey0}, {scan::kLeft, scan::kDown}};
  uint8_t keys[kKeyCount];
  for (size_t frame = 0; frame < held.size(); ++frame) {
    NextFrame(keys);
    PumpedEvents();
    std::vector<int> down;
    for (int code = 0; code < kKeyCount; ++code)
      if (keys[code] != 0) down.push_back(code);
    std::vector<int> expected = held[frame];
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(down, expected) << "frame " << frame;
  }
}

TEST_F(LoadedScript, APressReleasedWithinOneFrameReadsAsDownForOnePoll) {
  // Key 30 and the south button (Space) are tapped inside frame 0; key 31 goes down, up and down
  // again inside frame 2 and stays held until frame 4.
  Load(
      "0 key 30 down\n0 key 30 up\n0 pad south down\n0 pad south up\n"
      "2 key 31 down\n2 key 31 up\n2 key 31 down\n4 key 31 up\n");
  const std::vector<std::vector<int>> down = {{30, scan::kSpace}, {}, {31}, {31}, {}};
  uint8_t keys[kKeyCount];
  for (size_t frame = 0; frame < down.size(); ++frame) {
    NextFrame(keys);
    std::vector<int> seen;
    for (int code = 0; code < kKeyCount; ++code)
      if (keys[code] != 0) seen.push_back(code);
    EXPECT_EQ(seen, down[frame]) << "frame " << frame;
    // Reads between two polls agree with the poll.
    uint8_t again[kKeyCount];
    ReadKeyboard(again);
    EXPECT_TRUE(std::equal(keys, keys + kKeyCount, again)) << "frame " << frame;
  }
}

TEST_F(LoadedScript, TheScriptedMouseMovesClicksAndTakesTheProgramsWarps) {
  // The left button is tapped inside frame 0; the right one is held from frame 2 to frame 4. The
  // program warps the pointer in frame 3; the script moves it past the picture's edge in frame 4.
  Load("0 mouse 100 50\n0 mouse left down\n0 mouse left up\n2 mouse right down\n4 mouse 700 -5\n5 mouse right up\n");
  struct Expected {
    int x, y, dx, dy;
    uint32_t buttons;
  };
  const Expected frames[] = {{100, 50, 100, 50, 1u}, {100, 50, 0, 0, 0u},     {100, 50, 0, 0, 2u},
                             {30, 40, 0, 0, 2u},     {700, -5, 670, -45, 2u}, {700, -5, 0, 0, 0u}};
  for (size_t frame = 0; frame < std::size(frames); ++frame) {
    ScriptBeginFrame();
    PollInput();
    PumpedEvents();
    if (frame == 3) WarpMouse(nullptr, 30, 40);
    const MouseState mouse = ReadMouse();
    const Expected& want = frames[frame];
    EXPECT_EQ(mouse.x, want.x) << "frame " << frame;
    EXPECT_EQ(mouse.y, want.y) << "frame " << frame;
    EXPECT_EQ(mouse.dx, want.dx) << "frame " << frame;
    EXPECT_EQ(mouse.dy, want.dy) << "frame " << frame;
    EXPECT_EQ(mouse.buttons, want.buttons) << "frame " << frame;
  }
}

TEST_F(LoadedScript, AScriptWithoutMouseEventsLeavesTheMouseAlone) {
  Load("0 key 30 down\n");
  ScriptBeginFrame();
  PollInput();
  MouseState mouse;
  EXPECT_FALSE(ScriptReadMouse(&mouse));
  EXPECT_FALSE(ScriptWarpMouse(1, 2));
}

TEST(ScriptedDevices, MalformedLinesAreRefused) {
  for (const char* line :
       {"1 pad south", "1 pad north down", "1 pad start pressed", "1 pad stick 1", "1 pad stick 40000 0",
        "1 pad stick x 0", "1 pad", "1 mouse", "1 mouse 5", "1 mouse 5 x", "1 mouse 40000 0", "1 mouse 0 -40000",
        "1 mouse left", "1 mouse back down", "1 mouse left pressed", "1 mouse 1 2 3"}) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string(line) + "\n", "pad.txt", &events, &error)) << line;
    EXPECT_EQ(error.rfind("pad.txt:1: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace kvn::platform
