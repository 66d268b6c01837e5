// A game played with a game controller alone (scripted): Start leaves the title, the left stick and
// the d-pad walk, the south button drops a fish, and Back pauses and resumes, as keys 1, the arrows,
// SPACE and 0 do.
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/title_screen.h"
#include "runtime/app/frame.h"
#include "tests/game/game_fixture.h"

namespace zorvik::test {
namespace {

class ControllerPlay : public GameTest {
 protected:
  void SetUp() override {}
};

TEST_F(ControllerPlay, StartStickDpadSouthAndBackPlayTheGame) {
  StartRuntime(
      "3 pad start down\n6 pad start up\n"            // the title's key 1
      "20 pad stick 30000 -2000\n40 pad stick 0 0\n"  // right, the small lean up ignored
      "50 pad south down\n53 pad south up\n"          // SPACE
      "60 pad back down\n62 pad back up\n"            // key 0: pause ...
      "70 pad back down\n72 pad back up\n"            // ... and resume
      "80 pad dpad-down down\n100 pad dpad-down up\n");
  ResetGame();
  SetOpenMap();
  SoundOn = 0;
  GameState = kStateTitle;
  TitleScreen();
  ASSERT_EQ(GameState, kStateLevelSetUp);

  ResetGame();
  SetOpenMap();
  SoundOn = 0;
  GameState = kStatePlaying;
  bool walkedRight = false, walkedDown = false, paused = false, leanedUp = false;
  while (kvn::PresentedFrames() < 110 && GameState == kStatePlaying) {
    const int64_t before = kvn::PresentedFrames();
    PlayFrame();
    walkedRight |= DogDirection == kRight && DogMode == kDogWalking;
    walkedDown |= DogDirection == kDown && DogMode == kDogWalking;
    leanedUp |= KeyUpState != 0;
    paused |= kvn::PresentedFrames() - before > 5;  // the pause screen ran its own frames
  }
  EXPECT_EQ(GameState, kStatePlaying);
  EXPECT_TRUE(walkedRight);
  EXPECT_TRUE(walkedDown);
  EXPECT_FALSE(leanedUp);
  EXPECT_EQ(FishLeft, 2);
  EXPECT_TRUE(paused);
}

}  // namespace
}  // namespace zorvik::test
