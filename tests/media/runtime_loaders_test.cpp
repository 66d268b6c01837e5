// The generated media as the game meets them: loaded by the runtime's own sprite, font, sound
// and music loaders on a headless runtime, drawn and read back the way the game draws and reads
// them, with the maze rules checked on the grid the game itself reads from "osric/map.png".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app/engine.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/audio/media_file.h"
#include "runtime/audio/music_decoder.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/sprites.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"
#include "tests/media/media_files.h"
#include "tests/support/headless_runtime.h"

namespace media_test {
namespace {

constexpr int32_t kWhite = 0xFFFFFF;
// What shows where a sprite is transparent.
constexpr int32_t kBackground = 0x8000FF;

int32_t Packed(const Rgba& p) { return p.r | p.g << 8 | p.b << 16; }

// One textured quad as the game gives it: top-left, bottom-left, bottom-right, top-right, with the
// texture rectangle (s0, t0)-(s1, t1) in pixels of the sprite's picture, white, mode 0.
void GameQuad(int sprite, double x0, double y0, double x1, double y1, double s0, double t0, double s1, double t1) {
  kvn::BeginPolygon(sprite, 0);
  kvn::AddPolygonVertex(x0, y0, s0, t0, kWhite);
  kvn::AddPolygonVertex(x0, y1, s0, t1, kWhite);
  kvn::AddPolygonVertex(x1, y1, s1, t1, kWhite);
  kvn::AddPolygonVertex(x1, y0, s1, t0, kWhite);
  kvn::EndPolygon();
}

// The runtime started in this process on a headless window and the virtual clock, with the
// generated media folder as the current directory, as the game's main program makes it.
class RuntimeMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime's log belongs in a scratch folder, not beside the media.
    ASSERT_TRUE(runtime_.Start("media check"));
    ASSERT_TRUE(kvn::platform::IsVirtualClock());
    ASSERT_EQ(chdir(KVN_BINARY_DIR "/Media"), 0);
  }
  void TearDown() override {
    kvn::StopMusic();
    kvn::StopAllSounds();
  }

  kvn::test::HeadlessRuntime runtime_;
};

// ---- Pictures --------------------------------------------------------------------------------

struct PictureCase {
  const char* file;
  int width, height;
};

TEST_F(RuntimeMedia, EveryPictureLoadsAsASpriteOfItsSizeWithTheFilesPixels) {
  const PictureCase cases[] = {
      {"briskwell.png", 640, 480},  {"osric/map.png", 20, 15},      {"osric/bkg.png", 64, 64},
      {"osric/Doggy.png", 192, 96}, {"osric/Penguin.png", 128, 96}, {"osric/Bone.png", 16, 16},
      {"osric/Fish.png", 16, 16},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.file);
    kvn::LoadSprite(c.file, 5);
    EXPECT_EQ(kvn::LastError().code, 0);
    int32_t width = 0, height = 0;
    kvn::QuerySpriteSize(5, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);

    // What the texture holds must be the file: a picture stored without alpha (whose pixels in the
    // colour key vanish), a decoder that reorders channels or rows, or a premultiplied upload would
    // all show here.
    kvn::ImageBuffer loaded;
    ASSERT_TRUE(kvn::ReadSpritePixels(5, loaded));
    const PngImage file = ReadPng(MediaPath(c.file));
    ASSERT_EQ(loaded.width, file.width);
    ASSERT_EQ(loaded.height, file.height);
    int differing = 0;
    for (int y = 0; y < file.height; ++y) {
      for (int x = 0; x < file.width; ++x) {
        const Rgba want = file.At(x, y);
        const uint8_t* got = loaded.Pixel(x, y);
        const bool same = want.a == 0 ? got[3] == 0 : Rgba{got[0], got[1], got[2], got[3]} == want;
        if (!same && differing++ == 0) {
          ADD_FAILURE() << "first differing pixel at " << x << ", " << y << ": file " << int{want.r} << " "
                        << int{want.g} << " " << int{want.b} << " " << int{want.a} << ", sprite " << int{got[0]} << " "
                        << int{got[1]} << " " << int{got[2]} << " " << int{got[3]};
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

struct SheetCase {
  const char* file;
  int cell;     // frames are cell × cell pixels
  int frames;   // per row
  int rows;     // right, down, up for the walk sheets
  bool walker;  // the left view is the right row mirrored
};

TEST_F(RuntimeMedia, EveryFrameOfEverySheetDrawsAFigureWhereTheGameCutsIt) {
  const SheetCase sheets[] = {
      {"osric/Doggy.png", 32, 6, 3, true},
      {"osric/Penguin.png", 32, 4, 3, true},
      {"osric/Bone.png", 16, 1, 1, false},
      {"osric/Fish.png", 16, 1, 1, false},
  };
  for (const SheetCase& sheet : sheets) {
    SCOPED_TRACE(sheet.file);
    kvn::SetClearColour(kBackground);
    kvn::LoadSprite(sheet.file, 1);
    ASSERT_EQ(kvn::LastError().code, 0);
    kvn::ImageBuffer picture;
    ASSERT_TRUE(kvn::ReadSpritePixels(1, picture));
    const int views = sheet.rows + (sheet.walker ? 1 : 0);
    const int n = sheet.cell;
    for (int view = 0; view < views; ++view) {
      const bool mirrored = view == sheet.rows;
      const int row = mirrored ? 0 : view;
      for (int f = 0; f < sheet.frames; ++f) {
        SCOPED_TRACE("view " + std::to_string(view) + " frame " + std::to_string(f));
        // Frames drawn 1:1 a few pixels apart, with the texture rectangle of the game's renderer.
        const int sx = f * (n + 8), sy = view * (n + 8);
        const double left = mirrored ? n * f + n : n * f, right = mirrored ? n * f : n * f + n;
        GameQuad(1, sx, sy, sx + n, sy + n, left, n * row, right, n * row + n);
        int ink = 0, differing = 0;  // ink: pixels of the frame that pass the alpha test
        for (int y = 0; y < n; ++y) {
          for (int x = 0; x < n; ++x) {
            const int32_t shown = kvn::ReadPixel(sx + x, sy + y);
            const uint8_t* p = picture.Pixel(mirrored ? n * f + n - 1 - x : n * f + x, n * row + y);
            ink += p[3] >= 14;
            // The alpha test passes alpha above 0.05; values next to that edge could go either way.
            if (p[3] == 12 || p[3] == 13) continue;
            const int32_t want = p[3] < 12 ? kBackground : p[0] | p[1] << 8 | p[2] << 16;
            if (shown != want && differing++ == 0) {
              ADD_FAILURE() << "first differing pixel at " << x << ", " << y << " of the frame: shown 0x" << std::hex
                            << shown << ", sheet 0x" << want;
            }
          }
        }
        EXPECT_EQ(differing, 0) << "the frame drawn is not that frame of the sheet";
        // A figure the player can see, not a stray pixel: at least a fifth of the cell.
        EXPECT_GE(ink, n * n / 5);
      }
    }
  }
}

// ---- The map -------------------------------------------------------------------------------------

constexpr int kMapWidth = 20, kMapHeight = 15;
constexpr int kStartX = 10, kStartY = 7;

enum Tile { kFloor = 0, kGreenWall = 1, kBlueWall = 2 };

class RuntimeMap : public RuntimeMedia {
 protected:
  // The game's start-up: map into sprite 0, tile sheet into sprite 1, the map drawn unscaled at the
  // top-left of the back buffer, every cell read back with ReadPixel and sorted by its colour.
  void ReadMapAsTheGame() {
    kvn::LoadSprite("osric/map.png", 0);
    ASSERT_EQ(kvn::LastError().code, 0);
    kvn::LoadSprite("osric/bkg.png", 1);
    ASSERT_EQ(kvn::LastError().code, 0);
    GameQuad(0, 0, 0, kMapWidth, kMapHeight, 0, 0, kMapWidth, kMapHeight);
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x = 0; x < kMapWidth; ++x) {
        colour_[y][x] = kvn::ReadPixel(x, y);
        tile_[y][x] = colour_[y][x] == 0xFF00 ? kGreenWall : colour_[y][x] == 0xFF0000 ? kBlueWall : kFloor;
      }
    }
  }
  bool Floor(int x, int y) const {
    return x >= 0 && y >= 0 && x < kMapWidth && y < kMapHeight && tile_[y][x] == kFloor;
  }

  int32_t colour_[kMapHeight][kMapWidth] = {};
  Tile tile_[kMapHeight][kMapWidth] = {};
};

TEST_F(RuntimeMap, ReadsBackTheFilesPureColours) {
  ReadMapAsTheGame();
  const PngImage file = ReadPng(MediaPath("osric/map.png"));
  ASSERT_EQ(file.width, kMapWidth);
  ASSERT_EQ(file.height, kMapHeight);
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      // A blend of neighbouring cells would read as "any other colour", a silent floor cell.
      EXPECT_EQ(colour_[y][x], Packed(file.At(x, y))) << "cell " << x << ", " << y;
      EXPECT_TRUE(colour_[y][x] == 0xFF || colour_[y][x] == 0xFF00 || colour_[y][x] == 0xFF0000)
          << "cell " << x << ", " << y << " reads 0x" << std::hex << colour_[y][x];
    }
  }
}

TEST_F(RuntimeMap, IsAClosedMazeReachableFromTheStartWithoutDeadEnds) {
  ReadMapAsTheGame();
  for (int x = 0; x < kMapWidth; ++x) {
    EXPECT_FALSE(Floor(x, 0)) << "top border at " << x;
    EXPECT_FALSE(Floor(x, kMapHeight - 1)) << "bottom border at " << x;
  }
  for (int y = 0; y < kMapHeight; ++y) {
    EXPECT_FALSE(Floor(0, y)) << "left border at " << y;
    EXPECT_FALSE(Floor(kMapWidth - 1, y)) << "right border at " << y;
  }
  ASSERT_TRUE(Floor(kStartX, kStartY)) << "the dog starts in a wall";

  const auto seen =
      ReachableCells(kMapWidth, kMapHeight, kStartX, kStartY, [this](int x, int y) { return Floor(x, y); });
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      if (!Floor(x, y)) continue;
      EXPECT_TRUE(seen[y][x]) << "floor cell " << x << ", " << y << " cannot be reached from the start";
      // A penguin never turns back: in a dead end it would stay for ever.
      const int ways = Floor(x + 1, y) + Floor(x - 1, y) + Floor(x, y + 1) + Floor(x, y - 1);
      EXPECT_GE(ways, 2) << "dead end at " << x << ", " << y;
    }
  }
}

TEST_F(RuntimeMap, HasRoomForBonesAndPenguinsAndBothWallLooks) {
  ReadMapAsTheGame();
  int besidesStart = 0, outsideStartSquare = 0, green = 0, blue = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      green += tile_[y][x] == kGreenWall;
      blue += tile_[y][x] == kBlueWall;
      if (!Floor(x, y)) continue;
      besidesStart += !(x == kStartX && y == kStartY);
      outsideStartSquare += !(x >= 7 && x <= 13 && y >= 4 && y <= 10);
    }
  }
  EXPECT_GE(besidesStart, 32) << "the 32 bones of a level each need a floor cell other than the start";
  EXPECT_GE(outsideStartSquare, 32) << "up to 32 penguins start outside columns 7 to 13 of rows 4 to 10";
  EXPECT_GT(green, 0) << "the wall look of tile kind 1 is never used";
  EXPECT_GT(blue, 0) << "the wall look of tile kind 2 is never used";
}

// ---- The font ------------------------------------------------------------------------------------

// The advance the font measurement should give a cell of the file: its inked columns (alpha not
// 0) and one column of spacing unless the ink meets the cell's right edge.
int FileGlyphWidth(const PngImage& font, int code) {
  int first = -1, last = -1;
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      const Rgba p = font.At((code % 16) * 16 + x, (code / 16) * 16 + y);
      if (p.a != 0) {
        first = first < 0 ? x : first;
        last = x;
        break;
      }
    }
  }
  if (first < 0) return 16;
  return last - first + 1 + (last < 15 ? 1 : 0);
}

TEST_F(RuntimeMedia, FontLoadsWithTheGlyphWidthsOfItsCells) {
  kvn::LoadFont("font16.png", 0);
  ASSERT_EQ(kvn::LastError().code, 0) << "the built-in font stands in for font16.png";
  int32_t cellWidth = 0, cellHeight = 0;
  kvn::QueryFontSize(&cellWidth, &cellHeight);
  EXPECT_EQ(cellWidth, 16);
  EXPECT_EQ(cellHeight, 16);

  const PngImage file = ReadPng(MediaPath("font16.png"));
  ASSERT_EQ(file.width, 256);
  const auto width = [](char c) { return kvn::TextWidth(std::string(1, c).c_str(), 1); };
  for (int code = 33; code < 127; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_GT(width(c), 0) << "'" << c << "'";
    EXPECT_LT(width(c), 16) << "'" << c << "' measures as a blank cell";
    EXPECT_EQ(width(c), FileGlyphWidth(file, code)) << "'" << c << "'";
  }
  // The space advances as far as a 'j'.
  EXPECT_EQ(width(' '), width('j'));
  EXPECT_GT(width(' '), 0);
  for (const char wide : std::string("MWmw")) {
    for (const char narrow : std::string("il.!|'")) {
      EXPECT_GT(width(wide), width(narrow)) << "'" << wide << "' against '" << narrow << "'";
    }
  }
}

struct TextCase {
  const char* text;
  double x;  // < 0: centred on x 320 by the measured width, as the title does
  double kerning;
};

TEST_F(RuntimeMedia, GameTextsPrintInsideTheScreen) {
  kvn::LoadFont("font16.png", 0);
  ASSERT_EQ(kvn::LastError().code, 0);
  const TextCase cases[] = {
      {"CONTACTING HISCORE SERVER", 120, 0},
      {"UPLOADING HISCORES TO SERVER", 96, 0},
      {"[W]/[A]/[S]/[D] UP/LEFT/DOWN/RIGHT", 320 - 8 * 34, 0},
      {"MARIT DOVRE as the voice of the PENGUINS", -1, 1},
      {"ZORVIK", -1, 1},
  };
  constexpr int kTop = 448;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t measured = kvn::TextWidth(c.text, c.kerning);
    const double x = c.x >= 0 ? c.x : 320 - measured / 2;
    EXPECT_GE(x, 0);
    EXPECT_LE(x + measured, 640);

    kvn::SetClearColour(0);
    kvn::SelectFont(0);
    kvn::PrintText(c.text, x, kTop, c.kerning);
    int inkLeft = 640, inkRight = -1;
    for (int y = kTop - 2; y < kTop + 18; ++y) {
      for (int px = 0; px < 640; ++px) {
        if (kvn::ReadPixel(px, y) == 0) continue;
        inkLeft = std::min(inkLeft, px);
        inkRight = std::max(inkRight, px);
      }
    }
    ASSERT_GE(inkRight, 0) << "nothing was printed";
    EXPECT_GE(inkLeft, x);
    EXPECT_LT(inkRight, x + measured) << "the ink runs past the measured width";
  }
}

// ---- Sounds and music ------------------------------------------------------------------------

struct SoundCase {
  const char* file;
  int slot;                  // the game's slot
  double shortest, longest;  // seconds
};

double PeakDb(const std::vector<int16_t>& samples) {
  int peak = 1;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return 20 * std::log10(peak / 32768.0);
}

TEST_F(RuntimeMedia, EverySoundLoadsPlaysForItsLengthAndStops) {
  const SoundCase cases[] = {
      {"woof1.wav", 1, 0.15, 0.5}, {"woof2.wav", 2, 0.15, 0.5}, {"woof3.wav", 4, 0.15, 0.5},
      {"woof4.wav", 3, 0.15, 0.5}, {"woof5.wav", 5, 0.15, 0.5}, {"Penguin.wav", 10, 0.4, 1.0},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.file);
    kvn::LoadSound(c.file, c.slot, 4);
    ASSERT_EQ(kvn::LastError().code, 0);
    const kvn::SoundSlot& slot = kvn::Sound().slots[static_cast<size_t>(c.slot)];
    ASSERT_EQ(slot.bufferCount, 4);
    ASSERT_NE(slot.buffers[0].data, nullptr);
    const double seconds = static_cast<double>(slot.buffers[0].data->Frames()) / kvn::kOutputRate;
    EXPECT_GE(seconds, c.shortest);
    EXPECT_LE(seconds, c.longest);
    const WavSound file = ReadWav(MediaPath(c.file));
    EXPECT_NEAR(seconds, file.Seconds(), 0.002) << "the runtime's conversion changed the length";

    // On the virtual clock: still playing just before its end, finished just after.
    const int lengthMs = static_cast<int>(seconds * 1000);
    const int32_t channel = kvn::PlaySound(c.slot, 0, 1);
    ASSERT_EQ(channel, c.slot * 256);
    kvn::platform::SleepMs(lengthMs - 15);
    EXPECT_TRUE(kvn::IsSoundPlaying(channel));
    kvn::platform::SleepMs(30);
    EXPECT_FALSE(kvn::IsSoundPlaying(channel));

    // Mixed at full volume, the sound keeps the level it has in the file: a misread sample format
    // would be noise or near silence.
    ASSERT_EQ(kvn::PlaySound(c.slot, 0, 1), channel);
    std::vector<int16_t> mixed(slot.buffers[0].data->Frames() * 2);
    kvn::MixOutput(mixed.data(), static_cast<int>(mixed.size() / 2));
    EXPECT_FALSE(kvn::IsSoundPlaying(channel));
    EXPECT_NEAR(PeakDb(mixed), PeakDb(file.samples), 1.0);
  }
}

struct MusicCase {
  const char* file;
  double shortest, longest;  // seconds
};

TEST_F(RuntimeMedia, MusicAndSilenceDecodeToTheirLengths) {
  const MusicCase cases[] = {{"music.mp3", 30, 90}, {"null.mp3", 0.0, 1.0}};
  for (const MusicCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(kvn::ReadMusicFile(c.file, &bytes));
    const kvn::SampleHandle decoded = kvn::DecodeMusic(bytes.data(), bytes.size());
    ASSERT_NE(decoded, nullptr) << "the music decoder finds nothing to play";
    const double seconds = static_cast<double>(decoded->Frames()) / kvn::kOutputRate;
    EXPECT_GT(seconds, c.shortest);
    EXPECT_LT(seconds, c.longest);
    // The stream's own frame count, less the encoder's delay and padding: a decoder that drops or
    // adds frames makes the looped music jump.
    const Mp3Stream stream = ReadMp3(MediaPath(c.file));
    EXPECT_NEAR(seconds, stream.Seconds(), 0.01);
  }
}

TEST_F(RuntimeMedia, MusicIsAudibleAndNullSilencesIt) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(kvn::ReadMusicFile("music.mp3", &bytes));
  const kvn::SampleHandle music = kvn::DecodeMusic(bytes.data(), bytes.size());
  ASSERT_NE(music, nullptr);
  EXPECT_GT(PeakDb(music->samples), -12.0);
  ASSERT_TRUE(kvn::ReadMusicFile("null.mp3", &bytes));
  const kvn::SampleHandle silence = kvn::DecodeMusic(bytes.data(), bytes.size());
  ASSERT_NE(silence, nullptr);
  EXPECT_LT(PeakDb(silence->samples), -60.0);

  // The game's use: the title plays null.mp3 once to stop the music; it must end by itself.
  kvn::PlayMusic("music.mp3", 1);
  ASSERT_EQ(kvn::LastError().code, 0);
  kvn::platform::SleepMs(1000);
  EXPECT_TRUE(kvn::MusicIsRunning());
  kvn::PlayMusic("null.mp3", 0);
  ASSERT_EQ(kvn::LastError().code, 0);
  kvn::platform::SleepMs(1000);
  EXPECT_FALSE(kvn::MusicIsRunning());
}

}  // namespace
}  // namespace media_test
