// The game's settings and main program body: a 640 by 480 window titled "AORB09_Zorvik" running at
// 30 frames per second, the media checked and loaded into their slots, the hiscore tables brought
// up to date, the play field drawn once from the map image, then the screen loop for the rest of
// the run.
#include "game/program.h"

#include <iterator>
#include <vector>

#include "game/command_line.h"
#include "game/data_folders.h"
#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/hiscore_server.h"
#include "game/hiscore_table.h"
#include "game/level_setup.h"
#include "game/online_hiscores.h"
#include "game/pause_game_over.h"
#include "game/rendering.h"
#include "game/title_screen.h"
#include "runtime/app/app.h"
#include "runtime/audio/audio.h"
#include "runtime/base/base.h"
#include "runtime/files/files.h"
#include "runtime/gfx/gfx.h"
#include "runtime/values/values.h"

namespace zorvik {

namespace {

// Tile kind by map colour, and the tile sheet region ("osric/bkg.png") drawn for each kind.
struct MapColour {
  double colour;
  double kind;
};
constexpr MapColour kMapColours[] = {{0xFF, 0}, {0xFF00, 1}, {0xFF0000, 2}};

struct TileRegion {
  double left, top, right, bottom;
};
constexpr TileRegion kTileRegions[] = {{0, 32, 32, 64}, {32, 32, 64, 64}, {0, 0, 32, 32}};

// Start-up's pictures borrow the slots that the play field and the dog take for good.
constexpr double kSpriteSplash = kSpritePlayField;
constexpr double kSpriteMap = kSpritePlayField;
constexpr double kSpriteTiles = kSpriteDog;

struct SoundFile {
  const char* file;
  int32_t slot;
};
constexpr SoundFile kSounds[] = {{"woof1.wav", 1}, {"woof2.wav", 2}, {"woof3.wav", 4},
                                 {"woof4.wav", 3}, {"woof5.wav", 5}, {"Penguin.wav", 10}};

// The media the game cannot do without besides the sounds ("null.mp3" may be missing: it is only
// played to stop the music).
constexpr const char* kPicturesAndMusic[] = {"font16.png",        "briskwell.png",   "osric/map.png",
                                             "osric/bkg.png",     "osric/Doggy.png", "osric/Bone.png",
                                             "osric/Penguin.png", "osric/Fish.png",  "music.mp3"};
// The most missing files the message names; the rest it counts.
constexpr size_t kNamedMissing = 3;

// Ends the program on an error after saying why in one line: in the log, on standard error and,
// on Windows, where a player has no console, in a box.
void EndWithMessage(const kvn::RtString& line) {
  kvn::WriteLogF("%s\n", line.c_str());
  kvn::StandardErrorText(line + "\n");
  if (kvn::PlatformQuery("") == "WIN32") kvn::ShowWarningBox("Zorvik", line);
  kvn::EndProgramOnError(kvn::kErrorNoSuchFile);
}

// Ends the program when any medium is missing from the folder (or the packed archive): without
// them the game would run with a blank font and field and fail at the first step.
void CheckMedia(kvn::RtString folder) {
  std::vector<const char*> missing;
  const auto check = [&missing](const char* file) {
    // A channel opens through the file locator, as every loader does.
    if (kvn::OpenChannel(7, file, 1) == 0) {
      missing.push_back(file);
    } else {
      kvn::CloseChannel(7);
    }
  };
  for (const char* file : kPicturesAndMusic) check(file);
  for (const SoundFile& sound : kSounds) check(sound.file);
  if (missing.empty()) return;
  const bool noFolder = kvn::IsDirectory(folder) == 0;
  if (kvn::PlatformQuery("") == "WIN32") folder = kvn::Replace(folder, "/", "\\");
  kvn::RtString line = kvn::RtString("Zorvik cannot start: its media folder ") + folder;
  if (missing.size() == std::size(kPicturesAndMusic) + std::size(kSounds) && noFolder) {
    EndWithMessage(line + " is missing");
    return;
  }
  line += " lacks ";
  for (size_t i = 0; i < missing.size() && i < kNamedMissing; ++i)
    line += kvn::RtString(i > 0 ? ", " : "") + missing[i];
  if (missing.size() > kNamedMissing)
    line += kvn::RtString(" and ") + static_cast<int32_t>(missing.size() - kNamedMissing) + " more";
  EndWithMessage(line);
}

// Reads the map image (drawn unscaled at the top-left of the back buffer) into TileMap: pure red
// floor, pure green and pure blue the two walls, any other colour floor.
void ReadTileMap() {
  for (double y = 0; y < 15; ++y) {
    for (double x = 0; x < 20; ++x) {
      Temp = kvn::ReadPixel(x, y);
      for (const MapColour& entry : kMapColours) {
        if (Temp == entry.colour) TileMap(x, y) = entry.kind;
      }
    }
  }
}

// Draws the play field picture from TileMap and the tile sheet into sprite 0.
void DrawPlayField() {
  kvn::CreateOffscreen(0, kSpritePlayField, 640, 480);
  kvn::UseOffscreen(0);
  for (double y = 0; y < 15; ++y) {
    for (double x = 0; x < 20; ++x) {
      const TileRegion& region = kTileRegions[static_cast<int>(TileMap(x, y))];
      TexturedQuad(kSpriteTiles, 32 * x, 32 * y, 32 * x + 32, 32 * y + 32, region.left, region.top, region.right,
                   region.bottom, kWhite);
    }
  }
  kvn::UseOffscreen(-1);
}

// One pass of the screen loop: the screen function GameState selects.
void RunScreen() {
  if (GameState == kStateTitle) {
    TitleScreen();
  } else if (GameState == kStateLevelSetUp) {
    NewGameInit();
  } else if (GameState == kStatePlaying) {
    MainGame();
  } else if (GameState == kStateGameOver) {
    GameOver();
  }
}

}  // namespace

void SetProjectSettings() {
  kvn::ProjectSettings().screenWidth = 640;
  kvn::ProjectSettings().screenHeight = 480;
  kvn::ProjectSettings().fullscreen = 0;
  kvn::ProjectSettings().debugMode = 0;
  kvn::ProjectSettings().hidePointer = 0;
  kvn::ProjectSettings().multisampleLevel = 0;
  kvn::ProjectSettings().frameRate = 60;
  kvn::ProjectSettings().windowScale = WindowScale;
  kvn::AppId() = "AORB09_Zorvik";
}

void StartUp() {
  ReadHiScoreServerSetting();
  CheckMedia(EnterMediaFolder());
  kvn::SetFrameLimit(30);
  kvn::SetClearColour(-1);
  kvn::LoadFont("font16.png", 0);
  kvn::LoadSprite("briskwell.png", kSpriteSplash);
  TexturedQuad(kSpriteSplash, 0, 0, 640, 480, 0, 0, 640, 480, kWhite);
  kvn::PresentFrame();

  DimHiScoreArrays();
  kvn::SelectFont(0);
  kvn::PrintText("CONTACTING HISCORE SERVER", 120, 448, 0);
  kvn::PresentFrame();
  kvn::PresentFrame();
  CheckOnlineHiScore();
  SetDefaultHiScores();
  LoadHiScores();
  if (OnlineOk == 1) {
    UploadHiScores(true);
    if (UploadedAny == 1) CheckOnlineHiScore();
  }
  kvn::PresentFrame();

  DimGameArrays();
  kvn::LoadSprite("osric/map.png", kSpriteMap);
  kvn::LoadSprite("osric/bkg.png", kSpriteTiles);
  TexturedQuad(kSpriteMap, 0, 0, 20, 15, 0, 0, 20, 15, kWhite);
  ReadTileMap();
  if (!MapHasRoomForLevel()) {
    // The placement of bones and penguins needs 32 free cells each; without them a level could
    // never be set up.
    EndWithMessage("osric/map.png has too few floor cells for a level");
  }
  DrawPlayField();
  kvn::LoadSprite("osric/Doggy.png", kSpriteDog);
  kvn::LoadSprite("osric/Bone.png", kSpriteBone);
  kvn::LoadSprite("osric/Penguin.png", kSpritePenguin);
  kvn::LoadSprite("osric/Fish.png", kSpriteFish);
  for (const SoundFile& sound : kSounds) kvn::LoadSound(sound.file, sound.slot, 4);
  SoundOn = 1;
}

double MainProgram() {
  StartUp();
  for (;;) RunScreen();
}

const kvn::ProgramDefinition& Program() {
  // In byte order of the names.
  static const kvn::ScriptFunctionEntry kScriptFunctions[] = {{CheckOnlineHiScore, "CheckOnlineHiScore"},
                                                              {GameOver, "GameOver"},
                                                              {InitBones, "InitBones"},
                                                              {MainGame, "MainGame"},
                                                              {NewGameInit, "NewGameInit"},
                                                              {NewHiScore, "NewHiScore"},
                                                              {PauseGame, "PauseGame"},
                                                              {RenderGame, "RenderGame"},
                                                              {SaveHiScore, "SaveHiScore"},
                                                              {TitleScreen, "TitleScreen"},
                                                              {nullptr, nullptr}};
  static const kvn::ProgramDefinition program{SetProjectSettings, MainProgram, kScriptFunctions};
  return program;
}

}  // namespace zorvik
