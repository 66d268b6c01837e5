// RIFF WAVE parsing with every read checked against the buffer's end, and the conversion of PCM
// samples to the output format.
#include "runtime/audio/wav_reader.h"

#include <cstring>

#include "runtime/audio/mixer.h"

namespace kvn {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

struct Chunk {
  size_t body = 0;  // offset of the chunk's content
  size_t size = 0;  // declared size
};

// Walks chunk headers from *offset until one with the identifier; *offset ends after that chunk.
// Chunks are padded to an even size; a writer that left out the pad byte is still followed, because
// a chunk identifier never starts with a zero byte.
bool FindChunk(const uint8_t* bytes, size_t size, size_t* offset, const char* id, Chunk* chunk) {
  size_t at = *offset;
  while (at <= size && size - at >= 8) {
    const uint64_t declared = U32(bytes + at + 4);
    const uint64_t next = at + 8 + declared;
    if (std::memcmp(bytes + at, id, 4) == 0) {
      chunk->body = at + 8;
      chunk->size = static_cast<size_t>(declared);
      *offset = next > size ? size : static_cast<size_t>(next);
      return true;
    }
    if (next > size) return false;
    at = static_cast<size_t>(next);
    if ((declared & 1) != 0 && at < size && bytes[at] == 0) ++at;
  }
  return false;
}

int16_t SampleAt(const uint8_t* frame, int channel, int bitsPerSample) {
  if (bitsPerSample == 8) return static_cast<int16_t>((frame[channel] - 128) << 8);
  return static_cast<int16_t>(U16(frame + 2 * channel));
}

}  // namespace

bool ReadWav(const uint8_t* bytes, size_t size, WavSound* sound) {
  *sound = WavSound();
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  size_t offset = 12;
  Chunk fmt;
  if (!FindChunk(bytes, size, &offset, "fmt ", &fmt) || fmt.size < 16 || size - fmt.body < 16) return false;
  const uint8_t* f = bytes + fmt.body;
  const uint16_t tag = U16(f);
  const int channels = U16(f + 2);
  const uint32_t rate = U32(f + 4);
  const int blockAlign = U16(f + 12);
  const int bits = U16(f + 14);
  if (tag != kFormatPcm && tag != kFormatExtensible) return false;
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
  if (blockAlign != channels * bits / 8) return false;
  if (rate < kMinSampleRate || rate > kMaxSampleRate) return false;
  if ((fmt.size & 1) != 0 && offset < size && bytes[offset] == 0) ++offset;

  Chunk data;
  if (!FindChunk(bytes, size, &offset, "data", &data)) return false;
  const size_t present = std::min(data.size, size - data.body);
  const size_t frames = present / static_cast<size_t>(blockAlign);
  if (frames == 0) return false;
  sound->format = PcmFormat{channels, static_cast<int>(rate), bits};
  sound->data = bytes + data.body;
  sound->frames = frames;
  return true;
}

bool ConvertToOutput(const uint8_t* data, size_t frames, const PcmFormat& format, SampleData* out) {
  if (frames == 0) return true;
  const auto rate = static_cast<uint64_t>(format.rate);
  const uint64_t outFrames = (static_cast<uint64_t>(frames) * kOutputRate + rate - 1) / rate;
  if (outFrames + out->Frames() > kMaxOutputFrames) return false;
  std::vector<int16_t>& samples = out->samples;
  if (samples.empty()) {
    out->channels = format.channels == 1 ? 1 : 2;
  } else if (out->channels == 1 && format.channels == 2) {
    std::vector<int16_t> doubled(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) doubled[2 * i] = doubled[2 * i + 1] = samples[i];
    samples.swap(doubled);
    out->channels = 2;
  }
  const int channels = out->channels;
  const size_t frameBytes = static_cast<size_t>(format.channels * format.bitsPerSample / 8);
  const int rightChannel = format.channels - 1;
  const size_t base = samples.size();
  samples.resize(base + static_cast<size_t>(outFrames) * static_cast<size_t>(channels));
  int16_t* to = samples.data() + base;
  for (uint64_t i = 0; i < outFrames; ++i) {
    // The source position i × rate / 22050 as a whole frame and a fraction; the last frame holds.
    const uint64_t scaled = i * rate;
    const size_t index = static_cast<size_t>(scaled / kOutputRate);
    const size_t nextIndex = index + 1 < frames ? index + 1 : index;
    const double t = static_cast<double>(scaled % kOutputRate) / kOutputRate;
    const uint8_t* a = data + index * frameBytes;
    const uint8_t* b = data + nextIndex * frameBytes;
    for (int channel = 0; channel < channels; ++channel) {
      const int source = channel == 0 ? 0 : rightChannel;
      const double sa = SampleAt(a, source, format.bitsPerSample);
      const double sb = SampleAt(b, source, format.bitsPerSample);
      to[i * static_cast<uint64_t>(channels) + static_cast<uint64_t>(channel)] =
          static_cast<int16_t>(sa + (sb - sa) * t);
    }
  }
  return true;
}

}  // namespace kvn
