// libFuzzer target for the WAV reader: any bytes are parsed, and whatever it accepts is converted to
// the output format. Seeds: the files that the audio tests write to fuzz-corpus/wav_reader/.
#include <cstddef>
#include <cstdint>

#include "runtime/audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvn::WavSound sound;
  if (!kvn::ReadWav(data, size, &sound)) return 0;
  // The accepted frames must lie inside the input.
  const size_t frameBytes = static_cast<size_t>(sound.format.channels * sound.format.bitsPerSample / 8);
  if (sound.data < data || sound.frames * frameBytes > size - static_cast<size_t>(sound.data - data)) __builtin_trap();
  kvn::SampleData out;
  // Converted, the samples hold whole frames of the channels recorded.
  if (kvn::ConvertToOutput(sound.data, sound.frames, sound.format, &out) &&
      (out.channels != sound.format.channels || out.samples.size() % static_cast<size_t>(out.channels) != 0))
    __builtin_trap();
  return 0;
}
