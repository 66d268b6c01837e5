// The game's shared state: every global the script functions read and write, with the key scan
// codes, direction codes and resource slots they agree on. All numbers are doubles and every
// array is a bounds-tested RtArray, dimensioned once by the main program.
#pragma once

#include "runtime/values/values.h"

namespace zorvik {

// Screen selector values of GameState.
inline constexpr double kStateTitle = 0;
inline constexpr double kStateLevelSetUp = 1;
inline constexpr double kStatePlaying = 2;
inline constexpr double kStateGameOver = 3;

// Direction codes; QueuedDirection holds kNoDirection when nothing is queued.
inline constexpr double kUp = 0;
inline constexpr double kRight = 1;
inline constexpr double kDown = 2;
inline constexpr double kLeft = 3;
inline constexpr double kNoDirection = 999;

// Dog modes.
inline constexpr double kDogStanding = 1;
inline constexpr double kDogWalking = 2;
inline constexpr double kDogThrown = 3;

// Fish states (FishState): eaten by a penguin, still carried by the dog, dropped in the maze.
inline constexpr double kFishEaten = 0;
inline constexpr double kFishCarried = 1;
inline constexpr double kFishDropped = 2;

// Penguin states (PenguinActive): walking the maze, standing still eating a fish.
inline constexpr double kPenguinWalking = 1;
inline constexpr double kPenguinEating = 2;

// Keyboard scan codes read with KeyState.
inline constexpr double kScanKey1 = 2;
inline constexpr double kScanKey5 = 6;
inline constexpr double kScanKey0 = 11;
inline constexpr double kScanW = 17;
inline constexpr double kScanEnter = 28;
inline constexpr double kScanA = 30;
inline constexpr double kScanS = 31;
inline constexpr double kScanD = 32;
inline constexpr double kScanSpace = 57;
inline constexpr double kScanUpArrow = 200;
inline constexpr double kScanLeftArrow = 203;
inline constexpr double kScanRightArrow = 205;
inline constexpr double kScanDownArrow = 208;

// Sprite slots (255 is never loaded: quads begun with it are drawn in their vertex colours).
inline constexpr double kSpritePlayField = 0;
inline constexpr double kSpriteDog = 1;
inline constexpr double kSpriteBone = 2;
inline constexpr double kSpritePenguin = 3;
inline constexpr double kSpriteFish = 4;
inline constexpr double kSpriteUntextured = 255;
inline constexpr double kSoundPenguin = 10;

// Colours, 0x00BBGGRR.
inline constexpr double kWhite = 0xFFFFFF;
inline constexpr double kBlack = 0;
inline constexpr double kRed = 0xFF;
inline constexpr double kSoundOffGrey = 0x804040;

// ---- Scalars ---------------------------------------------------------------------------------
extern double GameState;
extern double SoundOn;
extern double Level;
extern double PlayerScore;
extern double Lives;
extern double LevelComplete;
extern double BonesCollected;
extern double FishLeft;
extern double PenguinCount;
extern double PenguinClock;
extern double DogCellX, DogCellY;
extern double DogOffsetX, DogOffsetY;
extern double DogDirection;  // while thrown: the drawn side length
extern double DogMode;
extern double DogFrame;
extern double QueuedDirection;
extern double WoofSound;
extern double KeyUpState, KeyDownState, KeyLeftState, KeyRightState, KeyFishState;
extern double KeySoundHeld;
extern double KeyStartHeld;
extern double KeyPauseHeld;
extern double FishJitterX, FishJitterY;
extern double Temp;

// ---- Arrays of the play field ------------------------------------------------------------------
extern kvn::RtArray<double> TileMap;  // TileMap(x, y): 0 floor, 1 and 2 wall
extern kvn::RtArray<double> BoneCellX, BoneCellY, BoneActive;
extern kvn::RtArray<double> FishState, FishX, FishY;
extern kvn::RtArray<double> PenguinCellX, PenguinCellY, PenguinOffsetX, PenguinOffsetY;
extern kvn::RtArray<double> PenguinDirection, PenguinActive, PenguinFrame;
extern kvn::RtArray<double> PenguinHomeX, PenguinHomeY, PenguinTargetX, PenguinTargetY;

// ---- Hiscores ----------------------------------------------------------------------------------

// One entry of the downloaded online table; sorted by its first field.
struct OnlineEntry {
  double Score = 0;
  kvn::RtString Name;
  double ServerValue = 0;
};
inline void Reset(OnlineEntry& entry) {
  entry.Score = 0;
  kvn::Reset(entry.Name);
  entry.ServerValue = 0;
}

extern kvn::RtArray<double> HiScores;
extern kvn::RtArray<kvn::RtString> HiScoreNames;
extern kvn::RtArray<double> HiScoreSent;
extern kvn::RtArray<double> OnlineScores;
extern kvn::RtArray<kvn::RtString> OnlineNames;
extern kvn::RtArray<OnlineEntry> OnlineEntries;
extern kvn::RtString HiScoreFile;
extern double OnlineOk;
extern double UploadedAny;
extern kvn::RtString LineText;
extern kvn::RtString EntryName;
extern kvn::RtString TypedKey;

// The hiscore server, as hiscore_server.h chooses it (read by the main program before the first
// exchange).
extern kvn::RtString HiScoreHost;
extern double HiScorePort;

// Dimensions every array of the game (the hiscore arrays first), as the main program does once.
void DimHiScoreArrays();
void DimGameArrays();

}  // namespace zorvik
