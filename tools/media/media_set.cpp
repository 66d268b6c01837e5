// The media folder's file names and what each one is made from.
#include "tools/media/media_set.h"

#include "tools/media/font_sheet.h"
#include "tools/media/logo.h"
#include "tools/media/maze.h"
#include "tools/media/music.h"
#include "tools/media/output_file.h"
#include "tools/media/sound_effects.h"
#include "tools/media/sprites.h"

namespace mediagen {

// Every medium is built in memory before anything is written, so an exception here leaves the
// folder untouched.
MediaSet GenerateMedia() {
  MediaSet media;
  media.font = DrawFontSheet();
  media.logo = DrawLogo();
  media.map = DrawMapImage();
  media.tiles = DrawTileSheet();
  media.dog = DrawDogSheet();
  media.penguin = DrawPenguinSheet();
  media.bone = DrawBone();
  media.fish = DrawFish();
  for (int n = 1; n <= kBarkCount; ++n) {
    // Counting from 1 gives woof1.wav, woof2.wav and so on, and SynthesiseBark receives that same
    // number; the penguin squawk is appended after all the barks.
    media.effects.push_back({"woof" + std::to_string(n) + ".wav", SynthesiseBark(n)});
  }
  media.effects.push_back({"Penguin.wav", SynthesisePenguinSquawk()});
  media.music = RenderMusic();
  media.silence = RenderSilence();
  return media;
}

// The map, tiles and sprites go into the osric subfolder. The two music buffers are encoded to MP3
// only here, at write time.
void WriteMedia(const MediaSet& media, const std::string& folder) {
  const std::string base = folder + "/";
  WritePng(media.font, base + "font16.png");
  WritePng(media.logo, base + "briskwell.png");
  WritePng(media.map, base + "osric/map.png");
  WritePng(media.tiles, base + "osric/bkg.png");
  WritePng(media.dog, base + "osric/Doggy.png");
  WritePng(media.bone, base + "osric/Bone.png");
  WritePng(media.penguin, base + "osric/Penguin.png");
  WritePng(media.fish, base + "osric/Fish.png");
  for (const SoundEffect& effect : media.effects) WriteWav(effect.pcm, base + effect.file);
  WriteFileBytes(EncodeMp3(media.music), base + "music.mp3");
  WriteFileBytes(EncodeMp3(media.silence), base + "null.mp3");
}

void WriteIcons(const std::string& folder) {
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    // For size 48 this writes folder/hicolor/48x48/apps/zorvik.png; each size is drawn separately
    // rather than scaled.
    WritePng(DrawIcon(size), folder + "/hicolor/" + name + "/apps/zorvik.png");
  }
}

}  // namespace mediagen
