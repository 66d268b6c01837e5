// Script functions by name and the pause state with its callbacks.
#include <gtest/gtest.h>

#include "runtime/app/callbacks.h"

namespace kvn {
namespace {

// Global counters that the handlers raise, so a test can see whether a handler ran and how often.
int mainGameCalls = 0;
int pauseCalls = 0;
int resumeCalls = 0;

// Each handler returns its new count, so CallByName's result shows which call of the function this
// was.
double MainGame() { return ++mainGameCalls; }
double OnPause() { return ++pauseCalls; }
double OnResume() { return ++resumeCalls; }

class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static so it outlives SetUp, with the null pair ending the table. The counters and pause
    // state are reset because they are globals shared by every test.
    static const ScriptFunctionEntry table[] = {
        {OnPause, "KVN_ON_PAUSE"}, {OnResume, "KVN_ON_RESUME"}, {MainGame, "MainGame"}, {nullptr, nullptr}};
    SetScriptFunctionTable(table);
    mainGameCalls = pauseCalls = resumeCalls = 0;
    paused() = 0;
    autoPause() = 1;
  }
  void TearDown() override { SetScriptFunctionTable(nullptr); }
};

TEST_F(Callbacks, CallByNameIsExactAndCaseSensitive) {
  EXPECT_EQ(CallByName("MainGame"), 1);
  EXPECT_EQ(mainGameCalls, 1);
  // Unknown names and names with different case return 0 without calling anything.
  EXPECT_EQ(CallByName("maingame"), 0);
  EXPECT_EQ(CallByName("MainGam"), 0);
  EXPECT_EQ(CallByName("KVN_ON_QUIT"), 0);
  EXPECT_EQ(mainGameCalls, 1);
  EXPECT_EQ(FindScriptFunction("MainGame"), &MainGame);
  EXPECT_EQ(FindScriptFunction("KVN_WIN32_MSG"), nullptr);
}

TEST_F(Callbacks, PauseChangesCallTheirHandlerOncePerChange) {
  SetPaused(1);
  SetPaused(1);
  EXPECT_EQ(paused(), 1);
  EXPECT_EQ(pauseCalls, 1);
  SetPaused(0);
  SetPaused(0);
  EXPECT_EQ(paused(), 0);
  EXPECT_EQ(resumeCalls, 1);
}

TEST_F(Callbacks, TurningAutoPauseOffResumesAndStopsPausing) {
  SetPaused(1);
  SetAutoPause(0);
  EXPECT_EQ(paused(), 0);
  EXPECT_EQ(resumeCalls, 1);
  SetPaused(1);
  EXPECT_EQ(paused(), 0);
  EXPECT_EQ(pauseCalls, 1);
  SetAutoPause(1);
  SetPaused(1);
  EXPECT_EQ(paused(), 1);
  EXPECT_EQ(pauseCalls, 2);
}

}  // namespace
}  // namespace kvn
