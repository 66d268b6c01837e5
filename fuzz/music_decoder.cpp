// libFuzzer target for the music decoding path: any bytes go through the MPEG audio decoder (or the
// WAV reader when they start like a RIFF file); whatever comes out is whole stereo frames.
// Seeds: the pieces the audio tests write to fuzz-corpus/music_decoder/.
#include <cstddef>
#include <cstdint>

#include "runtime/audio/music_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const kvn::SampleHandle samples = kvn::DecodeMusic(data, size);
  if (samples != nullptr && samples->Frames() == 0) __builtin_trap();
  return 0;
}
