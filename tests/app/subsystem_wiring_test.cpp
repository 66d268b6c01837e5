// What start-up installs in the subsystems below the application: the music's resume report (opening
// a piece resumes a paused program) and the keyboard's wait step (a loop of KeyState calls takes in
// the window's events and the next frame's input).
#include <gtest/gtest.h>

#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/frame.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/platform/platform.h"
#include "tests/support/headless_runtime.h"

namespace kvn {
namespace {

// A mono 16-bit WAV of 0.1 s of silence at 22050 Hz.
std::string SilentWav() {
  const auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                       static_cast<char>(v >> 24 & 0xFF)};
  };
  const uint32_t dataBytes = 2205 * 2;
  return "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + std::string("\x01\x00\x01\x00", 4) + u32(22050) +
         u32(44100) + std::string("\x02\x00\x10\x00", 4) + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
}

TEST(SubsystemWiring, OpeningMusicResumesAPausedProgram) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("wiring"));
  ASSERT_TRUE(platform::WindowHasFocus());
  const std::string piece = runtime.tmp().File("piece.wav");
  test::WriteFile(piece, SilentWav());
  SetPaused(1);
  ASSERT_EQ(paused(), 1);
  PlayMusic(piece.c_str(), 0);
  EXPECT_EQ(paused(), 0);
  StopMusic();
}

TEST(SubsystemWiring, PollingKeysTakesTheNextFramesInput) {
  test::HeadlessRuntime runtime;
  ASSERT_TRUE(runtime.Start("wiring", "1 key 30 down\n"));
  PresentFrame();
  int queries = 0;
  while (KeyState(30) == 0 && queries < 1000) ++queries;
  EXPECT_LE(queries, 128) << "the keyboard's own refresh never took frame 1's key";
}

}  // namespace
}  // namespace kvn
