// Every medium of the game's media folder, generated in memory and then written out under
// its file name; the contact sheet is drawn from the same set.
#pragma once

#include <string>
#include <vector>

#include "tools/media/audio.h"
#include "tools/media/canvas.h"

namespace mediagen {

struct SoundEffect {
  std::string file;
  Pcm pcm;
};

struct MediaSet {
  Surface font, logo, map, tiles, dog, penguin, bone, fish;
  std::vector<SoundEffect> effects;
  Pcm music, silence;
};

MediaSet GenerateMedia();

// Writes every file into `folder` (created when missing). Throws std::runtime_error.
void WriteMedia(const MediaSet& media, const std::string& folder);

// The program icon at every size of kIconSizes, as `folder`/hicolor/NxN/apps/zorvik.png.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
void WriteIcons(const std::string& folder);

}  // namespace mediagen
