// Storage of the game's globals with their initial values, and the one place where their arrays
// are dimensioned.
#include "game/game_state.h"

#include "game/data_folders.h"

namespace zorvik {

double GameState = kStateTitle;
double SoundOn = 0;
double Level = 0;
double PlayerScore = 0;
double Lives = 0;
double LevelComplete = 0;
double BonesCollected = 0;
double FishLeft = 0;
double PenguinCount = 0;
double PenguinClock = 0;
double DogCellX = 0, DogCellY = 0;
double DogOffsetX = 0, DogOffsetY = 0;
double DogDirection = kDown;
double DogMode = kDogStanding;
double DogFrame = 0;
double QueuedDirection = kNoDirection;
double WoofSound = 0;
double KeyUpState = 0, KeyDownState = 0, KeyLeftState = 0, KeyRightState = 0, KeyFishState = 0;
double KeySoundHeld = 0;
double KeyStartHeld = 0;
double KeyPauseHeld = 0;
double FishJitterX = 0, FishJitterY = 0;
double Temp = 0;

kvn::RtArray<double> TileMap;
kvn::RtArray<double> BoneCellX, BoneCellY, BoneActive;
kvn::RtArray<double> FishState, FishX, FishY;
kvn::RtArray<double> PenguinCellX, PenguinCellY, PenguinOffsetX, PenguinOffsetY;
kvn::RtArray<double> PenguinDirection, PenguinActive, PenguinFrame;
kvn::RtArray<double> PenguinHomeX, PenguinHomeY, PenguinTargetX, PenguinTargetY;

kvn::RtArray<double> HiScores;
kvn::RtArray<kvn::RtString> HiScoreNames;
kvn::RtArray<double> HiScoreSent;
kvn::RtArray<double> OnlineScores;
kvn::RtArray<kvn::RtString> OnlineNames;
kvn::RtArray<OnlineEntry> OnlineEntries;
kvn::RtString HiScoreFile;
double OnlineOk = 0;
double UploadedAny = 0;
kvn::RtString LineText;
kvn::RtString EntryName;
kvn::RtString TypedKey;

kvn::RtString HiScoreHost = "localhost";
double HiScorePort = 80;

void DimHiScoreArrays() {
  kvn::DimArray(HiScores, 10);
  kvn::DimArray(HiScoreNames, 10);
  kvn::DimArray(HiScoreSent, 10);
  kvn::DimArray(OnlineScores, 10);
  kvn::DimArray(OnlineNames, 10);
  HiScoreFile = DataFile("briskwell.ini");
  kvn::DimArray(OnlineEntries, 1);
}

void DimGameArrays() {
  kvn::DimArray(FishX, 3);
  kvn::DimArray(FishY, 3);
  kvn::DimArray(FishState, 3);
  kvn::DimArray(BoneCellX, 32);
  kvn::DimArray(BoneCellY, 32);
  kvn::DimArray(BoneActive, 32);
  kvn::DimArray(PenguinCellX, 32);
  kvn::DimArray(PenguinCellY, 32);
  kvn::DimArray(PenguinOffsetX, 32);
  kvn::DimArray(PenguinOffsetY, 32);
  kvn::DimArray(PenguinFrame, 32);
  kvn::DimArray(PenguinDirection, 32);
  kvn::DimArray(PenguinActive, 32);
  kvn::DimArray(PenguinHomeX, 32);
  kvn::DimArray(PenguinHomeY, 32);
  kvn::DimArray(PenguinTargetX, 32);
  kvn::DimArray(PenguinTargetY, 32);
  kvn::DimArray(TileMap, 20, 15);
}

}  // namespace zorvik
