// Presses noted as SDL receives them: a mouse click that starts and ends between two polls reads as
// pressed from the next poll until the one after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

#include "runtime/platform/platform.h"

namespace kvn::platform {
namespace {

TEST(NotedPresses, AClickBetweenTwoPollsReadsAsPressedUntilTheNextPoll) {
  setenv("KVN_HEADLESS", "1", 1);
  unsetenv("KVN_SCRIPT");
  char name[] = "kelvane-test";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(InitProcess(1, argv));
  ASSERT_TRUE(InitVideo());
  Window* window = OpenWindow("noted presses", 640, 480, 0);
  ASSERT_NE(window, nullptr);
  PollInput();
  for (const Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event event{};
      event.type = type;
      event.button.button = button;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
  }
  EXPECT_EQ(ReadMouse().buttons, 0u);  // not before the poll
  PollInput();
  EXPECT_EQ(ReadMouse().buttons, 3u);  // left and right
  EXPECT_EQ(ReadMouse().buttons, 3u);  // every read until the next poll
  PollInput();
  EXPECT_EQ(ReadMouse().buttons, 0u);
  DestroyWindow(window);
  QuitVideo();
}

}  // namespace
}  // namespace kvn::platform
