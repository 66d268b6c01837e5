// The RIFF WAVE reader over a byte buffer: finds the "fmt " and "data" chunks, checks the PCM format,
// and converts the samples to the output format (22050 Hz, 16-bit, in their own channels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/audio/mixer.h"

namespace kvn {

struct PcmFormat {
  int channels = 0;       // 1 or 2
  int rate = 0;           // frames per second
  int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed little-endian)
};

struct WavSound {
  PcmFormat format;
  const uint8_t* data = nullptr;  // inside the buffer that was read
  size_t frames = 0;              // whole frames present (a data chunk that claims more gives what exists)
};

// The sample rates and the converted length that a sound may have.
constexpr int kMinSampleRate = 100;
constexpr int kMaxSampleRate = 200000;
constexpr size_t kMaxOutputFrames = size_t{1} << 25;  // about 25 minutes at 22050 Hz

// False for anything that is not a RIFF WAVE file with a "fmt " chunk before a "data" chunk holding
// at least one frame of 8- or 16-bit PCM in one or two channels at a rate of 100 to 200000 Hz.
bool ReadWav(const uint8_t* bytes, size_t size, WavSound* sound);

// Appends frames of PCM in the given format to out, converted to 22050 Hz 16-bit (other rates
// resampled linearly). Empty data takes the format's channels; mono appended to stereo is doubled,
// and stereo appended to mono doubles what is there first. False, appending nothing, when the result
// would pass kMaxOutputFrames in total.
bool ConvertToOutput(const uint8_t* data, size_t frames, const PcmFormat& format, SampleData* out);

}  // namespace kvn
