// Start-up and shutdown run again in one process: each run starts from fresh tables (no sprite,
// channel, frame count, key or pause left from the run before), works fully, and leaves nothing
// behind (the sanitizer build checks for leaks at the end of each shutdown; no graphics state
// outlives its engine).
#include <gtest/gtest.h>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/files/file_channels.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/sprites.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/values/rt_array.h"
#include "tests/support/headless_runtime.h"

namespace kvn {
namespace {

TEST(RuntimeRestart, ThreeRunsInOneProcessEachStartFresh) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::HeadlessRuntime runtime;
    ASSERT_TRUE(runtime.Start("restart", "1 key 30 down\n2 focus lost\n"));
    ASSERT_EQ(Graphics(), &Engine->graphics) << "the graphics state is the engine's";
    EXPECT_EQ(PresentedFrames(), 0);
    EXPECT_EQ(paused, 0);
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

}  // namespace
}  // namespace kvn
