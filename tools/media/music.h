// The music: the chiptune of the score rendered with pulse, triangle and noise voices, and
// MP3 encoding with LAME ("music.mp3", and the short silence "null.mp3").
#pragma once

#include <vector>

#include "tools/media/audio.h"

namespace mediagen {

constexpr int kMusicRate = 44100;
constexpr double kMusicPeakDb = -3.0;
constexpr double kSilenceSeconds = 0.3;

// The whole piece, rendered so that its end runs on into its start.
Pcm RenderMusic();
Pcm RenderSilence();

// Constant bit rate MP3 with an Info frame (encoder delay and padding for gapless players).
// Throws std::runtime_error when LAME refuses.
std::vector<unsigned char> EncodeMp3(const Pcm& pcm);

}  // namespace mediagen
