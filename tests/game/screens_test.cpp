// The game's screens drawn by the real start-up (media, map, play field) into the headless back
// buffer: title, level banner, play HUD with its draw order and sheet rows, pause, game over and
// name entry, checked by pixels (some saved as PNG files in "game-screens" for a person to look
// at); and the start-up itself: media slots, frame limit, a map image's colours and tiles.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/hiscore_table.h"
#include "game/level_setup.h"
#include "game/pause_game_over.h"
#include "game/program.h"
#include "game/rendering.h"
#include "game/title_screen.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/app/settings.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/sprites.h"
#include "runtime/image/image_buffer.h"
#include "runtime/image/image_writer.h"
#include "tests/game/game_fixture.h"
#include "tests/game/table_server.h"

namespace zorvik::test {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(int x, int y) {
  const uint32_t colour = static_cast<uint32_t>(kvn::ReadPixel(x, y));
  return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>((colour >> 16) & 0xFF)};
}

int CountPixels(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += test(PixelAt(x, y)) ? 1 : 0;
  }
  return count;
}

struct Rect {
  int x0, y0, x1, y1;
};
using Pixels = std::vector<uint32_t>;

Pixels Grab(const Rect& r) {
  Pixels pixels;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) pixels.push_back(static_cast<uint32_t>(kvn::ReadPixel(x, y)));
  }
  return pixels;
}

int CountDifferent(const Pixels& a, const Pixels& b) {
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

// A play screen with nothing on it but the play field, the score and the lives panel: no bones,
// no penguins, no fish, no spare lives, the dog out of the way at the top left.
void EmptyPlay() {
  ResetGame();
  for (int i = 0; i < 32; ++i) BoneActive(i) = 0;
  for (int k = 0; k < 3; ++k) FishState(k) = 0;
  FishLeft = 0;
  Lives = 0;
  DogCellX = DogCellY = 0;
  PenguinClock = 600;
}

bool White(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool Black(Rgb p) { return p.r < 8 && p.g < 8 && p.b < 8; }
// Half-transparent red over anything: red at least half, and above the other two.
bool Reddish(Rgb p) { return p.r >= 120 && p.r > p.g + 40 && p.r > p.b + 40; }
// The half-transparent 0x804040 bar over black.
bool SoundOffBar(Rgb p) { return p.b >= 56 && p.b <= 72 && p.r >= 24 && p.r <= 40 && p.g >= 24 && p.g <= 40; }

class Screens : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    CopyMedia();
    for (const char* stale : {"Media/briskwell.ini", "Media/global.ini", "Media/result"}) {
      std::filesystem::remove(tmp.File(stale));
    }
    setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
    setenv("ZORVIK_HISCORE_PORT", std::to_string(RefusingPort()).c_str(), 1);
    StartUp();
    unsetenv("ZORVIK_HISCORE_HOST");
    unsetenv("ZORVIK_HISCORE_PORT");
  }
  static void Save(const std::string& name) {
    std::filesystem::create_directories(KVN_BINARY_DIR "/game-screens");
    EXPECT_TRUE(kvn::WriteScreenFile((KVN_BINARY_DIR "/game-screens/" + name + ".png").c_str())) << name;
  }
  static void StartLevel() {
    Level = 3;
    Lives = 2;
    PlayerScore = 1230;
    InitBones();
    PlaceDogFishAndPenguins();
  }
};

TEST_F(Screens, StartUpReadsTheMapAndTheHiscoreFile) {
  // The delivered map: a border of walls, the start cell free, room for a level.
  for (int x = 0; x < 20; ++x) {
    EXPECT_GT(TileMap(x, 0), 0);
    EXPECT_GT(TileMap(x, 14), 0);
  }
  EXPECT_EQ(TileMap(10, 7), 0);
  EXPECT_TRUE(MapHasRoomForLevel());
  EXPECT_EQ(SoundOn, 1);
  EXPECT_EQ(OnlineOk, 0);
  // Offline: the logo, two frames for the message and one after it; no upload pass.
  EXPECT_EQ(kvn::PresentedFrames(), 4);
  EXPECT_EQ(kvn::test::SplitLines(kvn::test::ReadFile(tmp.File("Media/briskwell.ini"))).size(), 30u);

  // 30 frames a second whatever the settings said, and a back buffer that is never cleared.
  EXPECT_EQ(kvn::ProjectSettings().frameRate, 60);
  EXPECT_DOUBLE_EQ(kvn::Engine()->frameDurationMs, 1000.0 / 30);
  EXPECT_FALSE(kvn::Engine()->graphics.clearEachFrame);

  // Media in their slots: woof3 lies in slot 4 and woof4 in slot 3.
  const std::pair<int, const char*> sounds[] = {{1, "woof1.wav"}, {2, "woof2.wav"}, {3, "woof4.wav"},
                                                {4, "woof3.wav"}, {5, "woof5.wav"}, {10, "Penguin.wav"}};
  for (const auto& [slot, file] : sounds) EXPECT_EQ(kvn::Sound().slots[slot].fileName, file) << slot;
  const std::pair<int, const char*> sprites[] = {
      {1, "osric/Doggy.png"}, {2, "osric/Bone.png"}, {3, "osric/Penguin.png"}, {4, "osric/Fish.png"}};
  for (const auto& [slot, file] : sprites) {
    kvn::LoadSprite(file, 100);
    kvn::ImageBuffer loaded, fromFile;
    ASSERT_TRUE(kvn::ReadSpritePixels(slot, loaded)) << slot;
    ASSERT_TRUE(kvn::ReadSpritePixels(100, fromFile)) << file;
    EXPECT_EQ(loaded.width, fromFile.width) << file;
    EXPECT_TRUE(loaded.pixels == fromFile.pixels) << file;
  }
}

TEST_F(Screens, Title) {
  SoundOn = 0;
  PaintTitle();
  EXPECT_TRUE(Black(PixelAt(4, 476)));
  EXPECT_GT(CountPixels(256, 48, 384, 64, White), 20) << "ZORVIK";
  EXPECT_GT(CountPixels(16, 160, 160, 176, White), 40) << "best local name";
  EXPECT_GT(CountPixels(224, 304, 304, 320, White), 20) << "1000 at the bottom";
  // The best row on top, the lowest at the bottom; scores right-aligned at x 304 by 16-pixel cells.
  HiScoreNames(9) = "NINECHARS";
  HiScoreNames(0) = "A";
  HiScores(0) = 7;
  PaintTitle();
  EXPECT_GT(CountPixels(48, 160, 160, 176, White), 20) << "long name on the top row";
  EXPECT_EQ(CountPixels(48, 304, 160, 320, White), 0) << "short name on the bottom row";
  EXPECT_GT(CountPixels(288, 304, 304, 320, White), 5) << "7 in the last cell before x 304";
  EXPECT_EQ(CountPixels(240, 304, 288, 320, White), 0);
  EXPECT_EQ(CountPixels(304, 160, 336, 320, White), 0) << "nothing right of x 304";
  EXPECT_GT(CountPixels(336, 160, 496, 176, White), 20) << "online placeholder";
  EXPECT_EQ(CountPixels(16, 128, 640, 160, [](Rgb p) { return !Black(p) && !White(p) && p.r != p.b; }), 0);
  EXPECT_GT(CountPixels(496, 432, 640, 448, SoundOffBar), 200);
  Save("title-sound-off");
  SoundOn = 1;
  PaintTitle();
  EXPECT_EQ(CountPixels(496, 432, 640, 448, SoundOffBar), 0);
  Save("title");
}

// A name longer than its column (ten cells, the placeholder row's width) is drawn cut to it, so
// that it never covers its score; the name itself is kept whole.
TEST_F(Screens, LongNamesAreCutToTheirColumn) {
  SoundOn = 1;
  const std::string hostile(40, 'W');
  OnlineNames(9) = hostile.c_str();
  OnlineScores(9) = 5;
  HiScoreNames(9) = hostile.c_str();
  HiScores(9) = 5;
  PaintTitle();
  EXPECT_GT(CountPixels(336, 160, 496, 176, White), 100) << "ten characters of the online name";
  EXPECT_EQ(CountPixels(496, 160, 608, 176, White), 0) << "nothing between the cut name and the score";
  EXPECT_GT(CountPixels(608, 160, 624, 176, White), 5) << "the online score 5";
  EXPECT_GT(CountPixels(16, 160, 176, 176, White), 100) << "ten characters of the local name";
  EXPECT_EQ(CountPixels(176, 160, 288, 176, White), 0);
  EXPECT_GT(CountPixels(288, 160, 304, 176, White), 5) << "the local score 5";
  EXPECT_EQ(std::string(OnlineNames(9).c_str()), hostile);
  EXPECT_EQ(std::string(HiScoreNames(9).c_str()), hostile);
  Save("title-long-names");
}

TEST_F(Screens, LevelBanner) {
  // The banner over the new level's picture, which stays on screen for the banner's frames.
  StartLevel();
  NewGameInit();
  EXPECT_TRUE(Reddish(PixelAt(2, 210)));
  EXPECT_TRUE(Reddish(PixelAt(637, 270)));
  EXPECT_FALSE(Reddish(PixelAt(2, 200)));
  EXPECT_GT(CountPixels(264, 224, 376, 240, White), 20) << "LEVEL 3";
  EXPECT_GT(CountPixels(280, 240, 360, 256, White), 20) << "WOOF!";
  Save("level-banner");
}

TEST_F(Screens, PlayHud) {
  StartLevel();
  FishLeft = 2;
  PenguinClock = 0;
  RenderGame();
  EXPECT_TRUE(Reddish(PixelAt(242, 26))) << "fish panel";
  EXPECT_TRUE(Reddish(PixelAt(258, 470))) << "lives panel";
  EXPECT_GT(CountPixels(264, 8, 376, 24, White), 20) << "SCORE 1230";
  EXPECT_GT(CountPixels(280, 424, 360, 440, White), 20) << "LIVES";
  EXPECT_GT(CountPixels(624, 0, 640, 16, White), 0) << "chase dot";
  Save("play");

  // The dog, the spare lives, the fish icons: each drawn where it belongs.
  struct Region {
    const char* name;
    int x0, y0, x1, y1;
    std::function<void()> remove;
  };
  const Region regions[] = {
      {"dog", 320, 224, 352, 256, [] { DogMode = 0; }},
      {"spare lives", 288, 440, 352, 472, [] { Lives = 0; }},
      {"fish icons", 288, 24, 352, 56, [] { FishLeft = 0; }},
      {"chase dot", 624, 0, 640, 16, [] { PenguinClock = 600; }},
  };
  for (const Region& region : regions) {
    StartLevel();
    FishLeft = 2;
    RenderGame();
    std::vector<uint32_t> with;
    for (int y = region.y0; y < region.y1; ++y) {
      for (int x = region.x0; x < region.x1; ++x) with.push_back(static_cast<uint32_t>(kvn::ReadPixel(x, y)));
    }
    region.remove();
    RenderGame();
    int changed = 0;
    size_t k = 0;
    for (int y = region.y0; y < region.y1; ++y) {
      for (int x = region.x0; x < region.x1; ++x) changed += with[k++] != static_cast<uint32_t>(kvn::ReadPixel(x, y));
    }
    EXPECT_GT(changed, 0) << region.name;
  }

  // Without GameState 2 the bones and the fish panel are not drawn.
  StartLevel();
  GameState = kStateGameOver;
  RenderGame();
  EXPECT_FALSE(Reddish(PixelAt(242, 26)));
}

TEST_F(Screens, LaterPartsOfThePlayScreenCoverEarlierOnes) {
  // Everything on the cell (5, 5) unless said otherwise.
  const Rect cell{160, 160, 192, 192};
  const auto penguin = [] {
    PenguinCount = 1;
    PenguinActive(0) = 1;
    PenguinCellX(0) = PenguinCellY(0) = 5;
    PenguinOffsetX(0) = PenguinOffsetY(0) = 0;
    PenguinDirection(0) = kDown;
    PenguinFrame(0) = 1;
  };
  const auto bone = [] {
    BoneActive(0) = 1;
    BoneCellX(0) = BoneCellY(0) = 5;
  };
  const auto fish = [] {
    FishState(1) = 2;
    FishX(1) = FishY(1) = 160;
  };
  const auto dog = [] {
    DogCellX = DogCellY = 5;
    DogDirection = kRight;
  };
  struct Case {
    const char* name;
    std::function<void()> top, bottom;
    Rect where;
  };
  const Case cases[] = {
      {"bone over penguin", bone, penguin, cell},
      {"dropped fish over penguin", fish, penguin, cell},
      {"dog over bone", dog, bone, cell},
      {"dog over dropped fish", dog, fish, cell},
      {"dog over spare lives", [] { DogCellX = 9, DogCellY = 13; }, [] { Lives = 2; }, {288, 440, 320, 448}},
      {"dog over score", [] { DogCellX = 9, DogCellY = 0; }, [] { PlayerScore = 88888; }, {288, 8, 320, 24}},
  };
  for (const Case& c : cases) {
    const auto render = [&](bool top, bool bottom) {
      EmptyPlay();
      if (bottom) c.bottom();
      if (top) c.top();
      RenderGame();
      return Grab(c.where);
    };
    const Pixels none = render(false, false), top = render(true, false), bottom = render(false, true),
                 both = render(true, true);
    // Where both parts show and differ, the picture with both shows the top one.
    int shared = 0, covered = 0;
    for (size_t i = 0; i < none.size(); ++i) {
      if (top[i] == none[i] || bottom[i] == none[i] || top[i] == bottom[i]) continue;
      ++shared;
      covered += both[i] == top[i] ? 1 : 0;
    }
    EXPECT_GT(shared, 10) << c.name;
    EXPECT_EQ(covered, shared) << c.name;
  }

  // The penguins lie over the play field.
  EmptyPlay();
  RenderGame();
  const Pixels field = Grab(cell);
  penguin();
  RenderGame();
  EXPECT_GT(CountDifferent(Grab(cell), field), 100) << "penguin";
}

// The dog on the cell (5, 5) facing the direction, frame 2.
void DogOnCell5(double direction) {
  DogCellX = DogCellY = 5;
  DogDirection = direction;
  DogFrame = 2;
}
// Penguin 0 on the cell (5, 5), walking (1) or eating (2), frame 2; the dog out of the way.
void PenguinOnCell5(int active, double direction) {
  PenguinCount = 1;
  PenguinActive(0) = active;
  PenguinCellX(0) = PenguinCellY(0) = 5;
  PenguinDirection(0) = direction;
  PenguinFrame(0) = 2;
}

TEST_F(Screens, FiguresAreDrawnFromTheRowsOfTheirSheets) {
  kvn::ImageBuffer dog, penguin, bone;
  ASSERT_TRUE(kvn::ReadSpritePixels(kSpriteDog, dog));
  ASSERT_TRUE(kvn::ReadSpritePixels(kSpritePenguin, penguin));
  ASSERT_TRUE(kvn::ReadSpritePixels(kSpriteBone, bone));
  struct Case {
    const char* name;
    const kvn::ImageBuffer& sheet;
    std::function<void()> place;
    int sheetX, sheetY, size;  // the picture's square in its sheet (frame 2 of a figure)
    bool mirrored;
    int screenX, screenY;
    bool beak;  // an eating penguin's fish covers part of it
  };
  const Case cases[] = {
      {"dog right", dog, [] { DogOnCell5(kRight); }, 64, 0, 32, false, 160, 160, false},
      {"dog down", dog, [] { DogOnCell5(kDown); }, 64, 32, 32, false, 160, 160, false},
      {"dog up", dog, [] { DogOnCell5(kUp); }, 64, 64, 32, false, 160, 160, false},
      {"dog left", dog, [] { DogOnCell5(kLeft); }, 64, 0, 32, true, 160, 160, false},
      {"penguin left", penguin, [] { PenguinOnCell5(1, kLeft); }, 64, 0, 32, true, 160, 160, false},
      {"penguin up", penguin, [] { PenguinOnCell5(1, kUp); }, 64, 64, 32, false, 160, 160, false},
      {"penguin eating", penguin, [] { PenguinOnCell5(2, 40); }, 64, 32, 32, false, 160, 160, true},
      {"bone", bone, [] { BoneActive(0) = 1, BoneCellX(0) = BoneCellY(0) = 5; }, 0, 0, 16, false, 168, 168, false},
      {"one spare life", dog, [] { DogOnCell5(kUp), Lives = 1; }, 64, 64, 32, false, 304, 440, false},
      {"left of two spare lives", dog, [] { DogOnCell5(kLeft), Lives = 2; }, 64, 0, 32, true, 288, 440, false},
      {"right of two spare lives", dog, [] { DogOnCell5(kLeft), Lives = 2; }, 64, 0, 32, true, 320, 440, false},
  };
  for (const Case& c : cases) {
    EmptyPlay();
    c.place();
    RenderGame();
    int compared = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        if (c.beak && x >= 7 && x < 26 && y >= 3 && y < 22) continue;
        const uint8_t* texel = c.sheet.Pixel(c.sheetX + (c.mirrored ? c.size - 1 - x : x), c.sheetY + y);
        if (texel[3] != 255) continue;  // only the opaque pixels of the picture
        const uint32_t expected = texel[0] | texel[1] << 8 | texel[2] << 16;
        ASSERT_EQ(static_cast<uint32_t>(kvn::ReadPixel(c.screenX + x, c.screenY + y)), expected)
            << c.name << " " << x << "," << y;
        ++compared;
      }
    }
    EXPECT_GT(compared, c.size * c.size / 16) << c.name;
  }

  // An eating penguin holds a fish in its beak, also when play is over.
  for (const double state : {kStatePlaying, kStateGameOver}) {
    Pixels beak[2];
    for (const int active : {1, 2}) {
      EmptyPlay();
      GameState = state;
      PenguinOnCell5(active, active == 1 ? kDown : 40);
      RenderGame();
      beak[active - 1] = Grab({167, 163, 186, 182});
    }
    EXPECT_GT(CountDifferent(beak[0], beak[1]), 20) << "state " << state;
  }

  // The thrown dog: the down row, stretched to the side length its direction holds.
  EmptyPlay();
  DogCellX = DogCellY = 5;
  DogMode = kDogThrown;
  DogDirection = 82;
  DogOffsetX = DogOffsetY = -25;
  RenderGame();
  const Pixels thrown = Grab({135, 135, 217, 217});
  EmptyPlay();
  RenderGame();
  const Pixels field = Grab({135, 135, 217, 217});
  int changedBeyond32 = 0;
  for (int y = 0; y < 82; ++y) {
    for (int x = 33; x < 82; ++x) changedBeyond32 += thrown[y * 82 + x] != field[y * 82 + x] ? 1 : 0;
  }
  EXPECT_GT(changedBeyond32, 200);
}

TEST_F(Screens, SpareLivesAndFishIconsShowWhatIsLeft) {
  // The spare lives copy the dog as it looks; while it is thrown there is no copy to draw.
  const Rect lives{256, 440, 384, 472};
  for (const double mode : {kDogStanding, kDogThrown}) {
    Pixels shown[3];
    for (int spare = 0; spare <= 2; ++spare) {
      EmptyPlay();
      DogCellX = DogCellY = 5;
      DogMode = mode;
      DogDirection = mode == kDogThrown ? 82 : kRight;
      Lives = spare;
      RenderGame();
      shown[spare] = Grab(lives);
    }
    const bool thrown = mode == kDogThrown;
    EXPECT_EQ(CountDifferent(shown[1], shown[0]) == 0, thrown) << mode;
    EXPECT_EQ(CountDifferent(shown[2], shown[0]) == 0, thrown) << mode;
  }

  // The fish still carried: a row of 32-pixel icons centred on x 320.
  EmptyPlay();
  RenderGame();
  const Pixels noFish = Grab({240, 24, 400, 56});
  for (int left = 1; left <= 3; ++left) {
    EmptyPlay();
    FishLeft = left;
    RenderGame();
    const Pixels icons = Grab({240, 24, 400, 56});
    for (int column = 0; column < 5; ++column) {  // the panel's five 32-pixel columns
      const int x0 = 240 + 32 * column;
      const bool icon = x0 >= 320 - 16 * left && x0 + 32 <= 320 + 16 * left;
      const bool outside = x0 + 32 <= 320 - 16 * left || x0 >= 320 + 16 * left;
      int changed = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) changed += icons[y * 160 + 32 * column + x] != noFish[y * 160 + 32 * column + x];
      }
      if (icon) {
        EXPECT_GT(changed, 20) << left << " fish, column " << column;
      } else if (outside) {
        EXPECT_EQ(changed, 0) << left << " fish, column " << column;
      }
    }
  }
}

TEST_F(Screens, CentredTextsSpanTheirCellsAroundX320) {
  // A text of n 16-pixel cells centred on x 320 starts at 320 - 8n: its first and last cells show
  // white, the cells just outside it do not.
  struct Case {
    const char* text;
    int y;
    std::function<void()> paint;
  };
  const Case cases[] = {
      {"SCORE 1230", 8, [] { StartLevel(), RenderGame(); }},
      {"LEVEL 3", 224, [] { StartLevel(), RenderGame(), PaintLevelBanner(); }},
      {"COMPLETE", 224, [] { StartLevel(), FishLeft = 2, RenderGame(), PaintLevelComplete(); }},
      {"FISH BONUS=2x1000", 240, [] { StartLevel(), FishLeft = 2, RenderGame(), PaintLevelComplete(); }},
      {"4560", 256, [] { PlayerScore = 4560, PaintPause(); }},
      {"12340", 80, [] { PlayerScore = 12340, EntryName = "", PaintNameEntry(); }},
      {"BRISKWELL", 0, [] { PaintTitle(); }},
  };
  for (const Case& c : cases) {
    c.paint();
    const int length = static_cast<int>(std::string(c.text).size());
    const int left = 320 - 8 * length, right = 320 + 8 * length;
    EXPECT_GT(CountPixels(left, c.y, left + 16, c.y + 16, White), 0) << c.text;
    EXPECT_GT(CountPixels(right - 16, c.y, right, c.y + 16, White), 0) << c.text;
    EXPECT_EQ(CountPixels(left - 16, c.y, left, c.y + 16, White), 0) << c.text;
    EXPECT_EQ(CountPixels(right, c.y, right + 16, c.y + 16, White), 0) << c.text;
  }
}

TEST_F(Screens, Pause) {
  PlayerScore = 4560;
  SoundOn = 1;
  PaintPause();
  EXPECT_TRUE(Black(PixelAt(4, 4)));
  EXPECT_TRUE(Black(PixelAt(636, 300)));
  EXPECT_GT(CountPixels(280, 208, 360, 224, White), 20) << "PAUSE";
  EXPECT_GT(CountPixels(288, 256, 352, 272, White), 20) << "4560";
  EXPECT_GT(CountPixels(496, 464, 640, 480, White), 20) << "[1] QUIT";
  EXPECT_EQ(CountPixels(496, 432, 640, 448, SoundOffBar), 0);
  Save("pause");
}

TEST_F(Screens, GameOverAndNameEntry) {
  StartLevel();
  GameState = kStateGameOver;
  RenderGame();
  const Pixels above = Grab({0, 100, 640, 200});
  PaintGameOver();
  EXPECT_EQ(CountDifferent(Grab({0, 100, 640, 200}), above), 0) << "drawn over the play picture, not cleared";
  EXPECT_TRUE(Reddish(PixelAt(2, 210)));
  EXPECT_GT(CountPixels(248, 224, 392, 240, White), 20) << "GAME OVER";
  EXPECT_GT(CountPixels(248, 240, 392, 256, White), 20) << "SAD PUPPY";
  Save("game-over");

  PlayerScore = 12340;
  EntryName = "ZORVIKFAN";
  PaintNameEntry();
  EXPECT_TRUE(Black(PixelAt(4, 4)));
  EXPECT_TRUE(Black(PixelAt(636, 476)));
  EXPECT_GT(CountPixels(232, 64, 408, 80, White), 20) << "NEW HISCORE";
  EXPECT_GT(CountPixels(280, 80, 360, 96, White), 20) << "12340";
  EXPECT_GT(CountPixels(144, 160, 496, 176, White), 40) << "ENTER YOUR NAME WINNER";
  // The name is centred on x 320 by its kerned width.
  const int left = CountPixels(160, 192, 320, 208, White);
  const int right = CountPixels(320, 192, 480, 208, White);
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  Save("name-entry");
}

// Start-up with a map image of its own: the border green at the top and left, blue at the bottom and
// right, floor red inside, and a row of cells in other colours.
class MapColours : public GameTest {
 protected:
  struct Cell {
    int x, y;
    uint32_t colour;  // 0x00BBGGRR
    double kind;
  };
  static constexpr Cell kCells[] = {
      {2, 2, 0xFFFFFF, 0}, {3, 2, 0x000000, 0},  {4, 2, 0xFE0000, 0}, {5, 2, 0x00FE00, 0},
      {6, 2, 0x0000FE, 0}, {7, 2, 0x00FFFF, 0},  {8, 2, 0xFF00FF, 0}, {9, 2, 0xFF, 0},
      {2, 4, 0xFF00, 1},   {3, 4, 0xFF0000, 2},  {0, 0, 0xFF00, 1},   {19, 14, 0xFF0000, 2},
      {0, 9, 0xFF00, 1},   {19, 3, 0xFF0000, 2}, {10, 0, 0xFF00, 1},  {10, 14, 0xFF0000, 2}};

  void SetUp() override {
    GameTest::SetUp();
    CopyMedia();
    kvn::ImageBuffer map;
    ASSERT_TRUE(map.Resize(20, 15));
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool greenBorder = y == 0 || x == 0;
        const bool blueBorder = y == 14 || x == 19;
        SetColour(map, x, y, greenBorder ? 0xFF00 : blueBorder ? 0xFF0000 : 0xFF);
      }
    }
    for (const Cell& cell : kCells) SetColour(map, cell.x, cell.y, cell.colour);
    ASSERT_TRUE(kvn::WriteImageFile(tmp.File("Media/osric/map.png").c_str(), map));
    std::filesystem::remove(tmp.File("Media/briskwell.ini"));
    setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
    setenv("ZORVIK_HISCORE_PORT", std::to_string(RefusingPort()).c_str(), 1);
    StartUp();
    unsetenv("ZORVIK_HISCORE_HOST");
    unsetenv("ZORVIK_HISCORE_PORT");
  }
  static void SetColour(kvn::ImageBuffer& image, int x, int y, uint32_t colour) {
    uint8_t* pixel = image.Pixel(x, y);
    pixel[0] = colour & 0xFF;
    pixel[1] = (colour >> 8) & 0xFF;
    pixel[2] = (colour >> 16) & 0xFF;
    pixel[3] = 255;
  }
};

TEST_F(MapColours, PureGreenAndBlueAreTheTwoWallsAndEveryOtherColourIsFloor) {
  for (const Cell& cell : kCells) {
    EXPECT_EQ(TileMap(cell.x, cell.y), cell.kind) << cell.x << "," << cell.y << " colour " << std::hex << cell.colour;
  }
  EXPECT_EQ(TileMap(10, 7), 0);
  EXPECT_EQ(TileMap(18, 13), 0);

  // The play field picture shows each cell with its kind's tile from the sheet.
  kvn::ImageBuffer field, sheet;
  ASSERT_TRUE(kvn::ReadSpritePixels(kSpritePlayField, field));
  kvn::LoadSprite("osric/bkg.png", 100);
  ASSERT_TRUE(kvn::ReadSpritePixels(100, sheet));
  struct Tile {
    int left, top;
  };
  const Tile tiles[] = {{0, 32}, {32, 32}, {0, 0}};  // floor, wall 1, wall 2
  for (const Cell& cell : kCells) {
    const Tile& tile = tiles[static_cast<int>(cell.kind)];
    int different = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const uint8_t* drawn = field.Pixel(32 * cell.x + x, 32 * cell.y + y);
        const uint8_t* expected = sheet.Pixel(tile.left + x, tile.top + y);
        different += std::equal(drawn, drawn + 3, expected) ? 0 : 1;
      }
    }
    EXPECT_EQ(different, 0) << cell.x << "," << cell.y;
  }
}

}  // namespace
}  // namespace zorvik::test
