// The frame loop in process, on a headless window and the virtual clock: frame limits, the deadline
// rule of the frame wait, the frame clock after start-up, freed memory given back in the wait, and
// the whole-word extension test, and the frame's moves between window and picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/app/settings.h"
#include "runtime/base/clock.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/sprites.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"
#include "tests/support/headless_runtime.h"

namespace kvn {
namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime.Start("frame test")); }

  test::HeadlessRuntime runtime;
};

TEST_F(Frame, SetFrameLimitTruncatesTheRate) {
  struct Case {
    double rate;
    double durationMs;
  };
  const Case cases[] = {{60, 1000.0 / 60}, {59.9, 1000.0 / 59}, {30, 1000.0 / 30}, {0, 2.0}, {-5, 2.0}, {0.5, 2.0}};
  for (const Case& c : cases) {
    SetFrameLimit(c.rate);
    EXPECT_DOUBLE_EQ(Engine()->frameDurationMs, c.durationMs) << c.rate;
  }
}

TEST_F(Frame, FrameTimeIsOneRightAfterStartUp) { EXPECT_EQ(FrameTimeMs(), 1.0); }

TEST_F(Frame, LateFramesCatchUpByAtMostOneSlot) {
  struct Case {
    double lateMs;            // how far past its deadline the frame reaches its wait
    double nextFromDeadline;  // the new deadline relative to the old one; NAN: relative to now instead
  };
  const double f = 1000.0 / 60;
  const Case cases[] = {{0.5, f}, {10, f}, {20, 2 * f}, {33, 2 * f}, {200, NAN}};
  SetFrameLimit(60);
  for (const Case& c : cases) {
    const double deadline = TimerMs() - c.lateMs;
    Engine()->nextFrameTimeMs = deadline;
    ASSERT_TRUE(FlipBuffers());
    if (std::isnan(c.nextFromDeadline))
      EXPECT_NEAR(Engine()->nextFrameTimeMs, TimerMs() + f, 1e-6) << c.lateMs;
    else
      EXPECT_NEAR(Engine()->nextFrameTimeMs, deadline + c.nextFromDeadline, 1e-6) << c.lateMs;
  }
}

TEST_F(Frame, WaitEndsWithinOneMillisecondOfTheDeadline) {
  SetFrameLimit(30);
  // Deadlines inside the finishing margin, inside the wake-up margin, and further than a sleep.
  for (const double ahead : {0.05, 0.2, 0.5, 1.5, 5.0, 12.0, 33.0}) {
    const double deadline = TimerMs() + ahead;
    Engine()->nextFrameTimeMs = deadline;
    ASSERT_TRUE(FlipBuffers());
    const double now = TimerMs();
    EXPECT_LE(now, deadline) << ahead;
    EXPECT_GE(now, deadline - 1.0) << ahead;
  }
}

TEST_F(Frame, FrameWaitsWithTimeToSpareGiveFreedMemoryBack) {
#if defined(KVN_SANITIZE)
  GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#elif defined(_WIN32)
  GTEST_SKIP() << "it reads the resident set from /proc";
#endif
  SetFrameLimit(30);
  void* top = test::LeaveFreedHeap();
  ASSERT_NE(top, nullptr);
  const long freed = test::RssAnonKb();
  // Half of the 48 MB at least: the frames themselves may take some of the freed pages again.
  for (int frame = 0; frame < 36; ++frame) ASSERT_TRUE(FlipBuffers());  // over a second
  const long returned = test::RssAnonKb();
  std::free(top);
  EXPECT_GT(freed - returned, 24 * 1024) << "resident after the frees " << freed << " kB, after the frames " << returned
                                         << " kB";
}

// On the real clock a wake-up may come late on a busy machine, but the wait never ends early.
TEST_F(Frame, RealClockWaitNeverEndsBeforeTheLastMillisecond) {
  platform::State().virtualClock = false;
  SetFrameLimit(30);
  for (const double ahead : {0.2, 5.0, 20.0}) {
    const double deadline = TimerMs() + ahead;
    Engine()->nextFrameTimeMs = deadline;
    ASSERT_TRUE(FlipBuffers());
    EXPECT_GE(TimerMs(), deadline - 1.0) << ahead;
  }
  platform::State().virtualClock = true;
}

TEST_F(Frame, PresentFrameKeepsTheFrameClock) {
  // The first frame still waits for the deadline set at the start-up rate; from then on frames
  // start one new frame duration apart.
  SetFrameLimit(30);
  PresentFrame();
  PresentFrame();
  PresentFrame();
  EXPECT_NEAR(FrameTimeMs(), 1000.0 / 30, 1.0);
  EXPECT_EQ(PresentedFrames(), 3);
}

TEST_F(Frame, ExtensionNamesMatchAsWholeWords) {
  const std::string extensions = platform::GLExtensionString();
  ASSERT_NE(extensions.find("GL_EXT_framebuffer_object"), std::string::npos);
  EXPECT_TRUE(HasWglExtension("GL_EXT_framebuffer_object"));
  EXPECT_FALSE(HasWglExtension("GL_EXT_framebuffer"));
  EXPECT_FALSE(HasWglExtension("EXT_framebuffer_object"));
  EXPECT_FALSE(HasWglExtension(""));
}

TEST(SoftwareRenderer, KnownSoftwareRenderersOnly) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {{"Mesa Windows GDI Driver", true},
                        {"Mesa Windows GDI Driver (2)", false},
                        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                        {"softpipe", true},
                        {"Software Rasterizer swrast", false},
                        {"AMD Radeon RX 6600 (radeonsi)", false},
                        {nullptr, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

}  // namespace
}  // namespace kvn

namespace kvn {
namespace {

std::vector<int> probedCounts;

bool NeverAvailable(int samples) {
  probedCounts.push_back(samples);
  return false;
}

bool AvailableFromThree(int samples) {
  probedCounts.push_back(samples);
  return samples <= 3;
}

TEST_F(Frame, MultisampleSearchHalvesTheCount) {
  if (!HasWglExtension("GL_ARB_multisample")) GTEST_SKIP() << "no multisampling in this driver";
  probedCounts.clear();
  EXPECT_EQ(ChooseMultisampleFormat(6, NeverAvailable), 0);
  EXPECT_EQ(probedCounts, (std::vector<int>{6, 3, 1}));
  probedCounts.clear();
  EXPECT_EQ(ChooseMultisampleFormat(8, AvailableFromThree), 2);
  EXPECT_EQ(probedCounts, (std::vector<int>{8, 4, 2}));
  probedCounts.clear();
  EXPECT_EQ(ChooseMultisampleFormat(0, NeverAvailable), 0);
  EXPECT_TRUE(probedCounts.empty());
}

// Without the focus the frame goes into the picture (drawn straight into the window till then, on a
// software rasteriser), and with it back the window is drawn into again: what was drawn stays through
// both moves.
TEST_F(Frame, TheFrameMovesBetweenWindowAndPictureWithTheFocus) {
  SetClearColour(-1);
  DrawRect(0, 0, 640, 480, 0);
  DrawRect(10, 10, 50, 50, 0xFF00);
  platform::State().focused = false;
  PresentFrame();
  EXPECT_EQ(ReadPixel(30, 30), 0xFF00);
  DrawRect(100, 100, 20, 20, 0xFF);
  platform::State().focused = true;
  PresentFrame();
  EXPECT_EQ(ReadPixel(30, 30), 0xFF00);
  EXPECT_EQ(ReadPixel(110, 110), 0xFF);
}

TEST_F(Frame, DebugModeIgnoresFocusChanges) {
  ProjectSettings().debugMode = 1;
  platform::Event event;
  event.type = platform::EventType::FocusLost;
  WindowProc(event);
  EXPECT_EQ(paused(), 0);
  ProjectSettings().debugMode = 0;
  WindowProc(event);
  EXPECT_EQ(paused(), 1);
  event.type = platform::EventType::FocusGained;
  WindowProc(event);
  EXPECT_EQ(paused(), 0);
}

}  // namespace
}  // namespace kvn

namespace kvn {
namespace {

void AskForMultisampling() { ProjectSettings().multisampleLevel = 4; }

// The multisampled window replaces the first one: it must come back at the size asked for.
TEST(MultisampledStartUp, KeepsTheWindowSize) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("multisample", "", AskForMultisampling));
  if (!HasWglExtension("GL_ARB_multisample") || !platform::MultisampleAvailable(4))
    GTEST_SKIP() << "no multisampling in this driver";
  EXPECT_EQ(Engine()->multisampleLevel, 0);
  EXPECT_EQ(Engine()->clientWidth, 640);
  EXPECT_EQ(Engine()->clientHeight, 480);
  int width = 0, height = 0;
  platform::ClientSize(Engine()->window, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

}  // namespace
}  // namespace kvn
