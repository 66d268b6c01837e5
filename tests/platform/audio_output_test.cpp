// The audio output's hold on SDL's audio part: started ahead by PrepareAudio or by OpenAudio, kept
// while a device opens and reopens, and given up whole by CloseAudio. Runs on SDL's silent dummy
// driver, with the headless switch off for the test's length.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

std::atomic<int> calls{0};

void CountCall(void* /*user*/, int16_t* frames, int frameCount) {
  for (int i = 0; i < frameCount * 2; ++i) frames[i] = 0;
  ++calls;
}

// True once the device has asked the mixer for frames (the dummy driver does so on its own clock).
bool DeviceRuns() {
  const int before = calls.load();
  for (int wait = 0; wait < 200; ++wait) {
    if (calls.load() > before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_ = State().headless;
    State().headless = false;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    CloseAudio();
    ::unsetenv("SDL_AUDIODRIVER");
    State().headless = headless_;
  }
  bool headless_ = false;
};

TEST_F(AudioOutput, APreparedStartIsTheOneTheDeviceKeepsAndCloseGivesItUp) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  PrepareAudio();
  ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << SDL_GetError();
  PrepareAudio();  // a second preparation takes no second hold

  ASSERT_TRUE(OpenAudio(22050, CountCall, nullptr));
  ASSERT_TRUE(AudioDeviceOpen());
  EXPECT_TRUE(DeviceRuns());
  // Reopening closes the device but keeps the start it was opened on.
  ASSERT_TRUE(OpenAudio(22050, CountCall, nullptr));
  ASSERT_TRUE(AudioDeviceOpen());
  EXPECT_TRUE(DeviceRuns());

  CloseAudio();
  EXPECT_FALSE(AudioDeviceOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a hold on the audio part outlived the output";
}

TEST_F(AudioOutput, OpeningWithoutPreparationStartsAndClosesTheSame) {
  ASSERT_TRUE(OpenAudio(22050, CountCall, nullptr));
  ASSERT_TRUE(AudioDeviceOpen());
  EXPECT_TRUE(DeviceRuns());
  CloseAudio();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(AudioOutput, HeadlessNeitherPreparesNorOpensADevice) {
  State().headless = true;
  PrepareAudio();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ASSERT_TRUE(OpenAudio(22050, CountCall, nullptr));  // the clock drives the mixer instead
  EXPECT_FALSE(AudioDeviceOpen());
}

}  // namespace
}  // namespace kvn::platform
