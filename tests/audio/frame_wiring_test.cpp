// Audio inside the running frame loop: start-up opens the sound engine, and presented frames drive
// the mixer and restart looping music on time.
#include <gtest/gtest.h>

#include <string>

#include "runtime/app/frame.h"
#include "runtime/base/clock.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/support/headless_runtime.h"

namespace kvn::test {
namespace {

TEST(AudioInTheFrame, FramesPlaySoundsAndRestartLoopingMusic) {
  HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("audio frame test"));
  const TempDir& tmp = runtime.tmp();
  ASSERT_EQ(GetFreeSoundSlot(), 4095);
  SetFrameLimit(30);

  WriteFile(tmp.File("beep.wav"), ToneWav(0.1));
  LoadSound(tmp.File("beep.wav").c_str(), 1, 1);
  ASSERT_EQ(PlaySound(1, 0, 1), 256);
  WriteFile(tmp.File("loop.wav"), ToneWav(0.3));
  PlayMusic(tmp.File("loop.wav").c_str(), 1);
  const double start = TimerMs();
  double restartedAt = -1;  // time of the first frame that finds the music back near its start
  size_t previous = 0;
  while (TimerMs() - start < 700) {
    PresentFrame();
    const double elapsed = TimerMs() - start;
    // Presented frames alone keep the mixer in step with the clock.
    if (elapsed > 150) {
      EXPECT_FALSE(Sound().slots[1].buffers[0].playing) << elapsed;
    }
    if (Sound().music.position < previous && restartedAt < 0) restartedAt = elapsed;
    previous = Sound().music.position;
  }
  EXPECT_GE(restartedAt, 500);
  EXPECT_LT(restartedAt, 500 + 2 * 1000.0 / 30);
  StopMusic();
}

}  // namespace
}  // namespace kvn::test
