// Start-up and shutdown run again in one process: each run starts from fresh tables (no sprite,
// channel, frame count, key or pause left from the run before), works fully, and leaves nothing
// behind (the sanitizer build checks for leaks at the end of each shutdown; no graphics state
// outlives its engine).
#include <gtest/gtest.h>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/audio/audio.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/ini_store.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/sprites.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/input/input.h"
#include "runtime/net/sockets.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_array.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/support/headless_runtime.h"
#include "tests/support/program_end.h"

namespace kvn {
namespace {

TEST(RuntimeRestart, ThreeRunsInOneProcessEachStartFresh) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::HeadlessRuntime runtime;
    ASSERT_TRUE(runtime.Start("restart", "1 key 30 down\n2 focus lost\n"));
    ASSERT_EQ(Graphics(), &Engine()->graphics) << "the graphics state is the engine's";
    EXPECT_EQ(PresentedFrames(), 0);
    EXPECT_EQ(paused(), 0);
    EXPECT_EQ(KeyState(30), 0);
    int32_t width = -1, height = -1;
    QuerySpriteSize(5, &width, &height);
    EXPECT_EQ(width, 0) << "the sprite of the run before is gone";
    EXPECT_EQ(FreeChannel(), 0) << "the channel of the run before is closed";

    RtArray<int32_t> pixels;
    DimArray(pixels, 4 * 4);
    for (int i = 0; i < 16; ++i) pixels(i) = static_cast<int32_t>(0xFF00FF00u);
    ASSERT_TRUE(SpriteFromArray(pixels, 5, 4, 4));
    ASSERT_EQ(OpenChannel(0, "restart.txt", 0), 1);
    EXPECT_EQ(FreeChannel(), 1);
    DrawSprite(5, 10, 10);
    EXPECT_EQ(ReadPixel(11, 11), 0xFF00);

    PresentFrame();
    PresentFrame();
    EXPECT_EQ(KeyState(30), 1);
    EXPECT_EQ(PresentedFrames(), 2);
  }
  // Between runs there is no graphics state, and graphics operations find nothing to work on.
  EXPECT_EQ(Graphics(), nullptr);
  int32_t width = -1, height = -1;
  QuerySpriteSize(5, &width, &height);
  EXPECT_EQ(width, 0);
  DrawRect(0, 0, 10, 10, 0xFF);
  EXPECT_EQ(ReadPixel(1, 1), 0);
}

// One change to one subsystem in a run, and what the next run in the same process must find instead:
// the state the run before left behind is gone with it.
struct LeftBehind {
  const char* name;
  const char* script;                           // the automation script of both runs
  void (*change)(const test::TempDir& folder);  // in the first run
  void (*fresh)();                              // in the second run: checks that the change is not seen
};

const DataItem kThreeItems[] = {1, 2, 3};

const LeftBehind kLeftBehind[] = {
    {"DataItemRead", "",
     [](const test::TempDir&) {
       RestoreData(kThreeItems);
       EXPECT_EQ(ReadNumber(), 1);
     },
     [] {
       // No list is current: the read ends the program with "out of data" rather than read on.
       GTEST_FLAG_SET(death_test_style, "threadsafe");
       EXPECT_PROGRAM_END(ReadNumber(), kErrorOutOfData, "");
     }},
    {"FontSelected", "",
     [](const test::TempDir&) {
       CreateBuiltinFont(31);
       SelectFont(31);
       ASSERT_EQ(CurrentFont(), 31);
     },
     [] {
       EXPECT_EQ(CurrentFont(), 0);
       EXPECT_EQ(GetFreeFont(), 31) << "the font made in the run before is gone";
     }},
    {"IniKeySet", "",
     [](const test::TempDir& folder) {
       OpenSettingsFile(RtString(folder.File("never-written.ini").c_str()));
       PutSetting("run", "seen", "yes");
       ASSERT_EQ(GetSetting("run", "seen", "no"), "yes");
     },
     [] { EXPECT_EQ(GetSetting("run", "seen", "no"), "no"); }},
    {"SocketOpened", "",
     [](const test::TempDir&) {
       ASSERT_EQ(SocketStartup(), 1);
       ASSERT_EQ(OpenUdp(0), 0);
     },
     [] {
       ASSERT_EQ(SocketStartup(), 1);
       EXPECT_EQ(OpenUdp(0), 0) << "slot 0 of the run before is closed";
     }},
    {"KeyQueriesCounted", "0 key 30 down\n",
     [](const test::TempDir&) {
       for (int i = 0; i < 100; ++i) KeyState(31);
     },
     [] {
       // A loop of queries refreshes the keyboard itself every 129th query; a count left from the
       // run before would bring the refresh (and the key) sooner.
       int queries = 1;
       while (KeyState(30) == 0 && queries < 1000) ++queries;
       EXPECT_EQ(queries, 129);
     }},
    {"SoundLoaded", "",
     [](const test::TempDir& folder) {
       test::WriteFile(folder.File("tone.wav"), test::ToneWav(0.1));
       LoadSound(RtString(folder.File("tone.wav").c_str()), 7, 1);
       ASSERT_EQ(LastError().code, 0);
       ASSERT_GE(PlaySound(7, 0, 1), 0);
     },
     [] { EXPECT_EQ(PlaySound(7, 0, 1), -1) << "slot 7 of the run before is empty"; }},
    {"ChannelOpened", "",
     [](const test::TempDir& folder) { ASSERT_EQ(OpenChannel(0, RtString(folder.File("channel.txt").c_str()), 0), 1); },
     [] { EXPECT_EQ(FreeChannel(), 0) << "channel 0 of the run before is closed"; }},
};

void PrintTo(const LeftBehind& row, std::ostream* out) { *out << row.name; }

class RuntimeRestartLeaves : public ::testing::TestWithParam<LeftBehind> {};

TEST_P(RuntimeRestartLeaves, NothingForTheNextRun) {
  const LeftBehind& row = GetParam();
  {
    test::HeadlessRuntime first;
    ASSERT_TRUE(first.Start("changed", row.script));
    row.change(first.tmp());
  }
  test::HeadlessRuntime second;
  ASSERT_TRUE(second.Start("fresh", row.script));
  row.fresh();
}

INSTANTIATE_TEST_SUITE_P(EachSubsystem, RuntimeRestartLeaves, ::testing::ValuesIn(kLeftBehind),
                         [](const ::testing::TestParamInfo<LeftBehind>& row) { return row.param.name; });

}  // namespace
}  // namespace kvn
