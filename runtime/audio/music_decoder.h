// Decoding a piece of music held in memory (MP3, or a RIFF WAVE file) to output-format samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/audio/mixer.h"

namespace kvn {

// The whole piece at 22050 Hz 16-bit, in one channel or two as the piece has them; null when nothing
// in it can be decoded.
SampleHandle DecodeMusic(const uint8_t* bytes, size_t size);

}  // namespace kvn
