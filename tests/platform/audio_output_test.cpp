// The audio output's hold on SDL's audio part: started ahead by PrepareAudio or by OpenAudio, kept
// while a device opens and reopens, and given up whole by CloseAudio. Runs on SDL's silent dummy
// driver, with the headless switch off for the test's length.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"
#include "tests/support/test_support.h"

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

#ifndef _WIN32
// SDL's ALSA driver over a configuration without any device, as on a machine without a sound card:
// what the library says comes back as one line, each message once, and none of it reaches standard
// error. Runs in a child, whose standard error the test reads.
TEST(SoundLibraryMessages, TakenForTheLogInsteadOfStandardError) {
  char folder[] = "/tmp/kvn-alsa-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string config = std::string(folder) + "/asound.conf";
  const std::string errors = std::string(folder) + "/stderr.txt";
  const std::string taken = std::string(folder) + "/taken.txt";
  test::WriteFile(config, "");
  const int code = test::RunInChild([&] {
    std::freopen(errors.c_str(), "w", stderr);
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    State().headless = false;
    PrepareAudio();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return 3;  // no ALSA driver in this SDL
    OpenAudio(22050, CountCall, nullptr);
    const std::string first = TakeSoundLibraryMessages();
    OpenAudio(22050, CountCall, nullptr);  // the same complaints again: not repeated
    const std::string second = TakeSoundLibraryMessages();
    CloseAudio();
    test::WriteFile(taken, first + "\n" + second + "\n");
    std::fflush(stderr);
    return 0;
  });
  ASSERT_GE(code, 0) << "the child did not end by itself";
  if (code == 3) GTEST_SKIP() << "SDL has no ALSA driver here";
  ASSERT_EQ(code, 0);
  const std::string said = test::ReadFile(errors);
  const std::string lines = test::ReadFile(taken);
  EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
  const std::string first = lines.substr(0, lines.find('\n'));
  EXPECT_NE(first.find("Unknown PCM default"), std::string::npos) << lines;
  EXPECT_EQ(lines.substr(lines.find('\n')), "\n\n") << "a message came twice: " << lines;
  std::filesystem::remove_all(folder);
}
#else
TEST(SoundLibraryMessages, TakenForTheLogInsteadOfStandardError) {
  GTEST_SKIP() << "the sound library that prints on its own is Linux's ALSA";
}
#endif

}  // namespace
}  // namespace kvn::platform
