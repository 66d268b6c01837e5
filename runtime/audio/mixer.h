// The mixer: voices that play shared sample data at the output rate (22050 frames per second, 16-bit,
// mono or interleaved stereo) with a gain per output channel, summed with saturation into the output
// (interleaved stereo).
// Voices are changed on the script thread under the output lock; Mix runs in the output callback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kvn {

constexpr int kOutputRate = 22050;

// Samples at kOutputRate, one channel (played on both sides) or two interleaved; shared by every
// voice that plays them. Mono sounds stay mono: half the memory of doubling them.
struct SampleData {
  std::vector<int16_t> samples;
  int channels = 2;  // 1 or 2
  size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
};
using SampleHandle = std::shared_ptr<const SampleData>;

struct Voice {
  SampleHandle data;
  size_t position = 0;  // next frame to play
  bool playing = false;
  bool rewindAtEnd = true;  // a finished sound buffer starts again from 0; music stays at its end
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
};

class Mixer {
 public:
  // Starts the voice from its position (adds it to the voices being mixed).
  void Start(Voice* voice);
  // Stops the voice; with rewind its position goes back to 0.
  void Stop(Voice* voice, bool rewind);
  void StopAll();
  // Fills frames of output with the sum of the playing voices, advancing them.
  void Mix(int16_t* out, int frameCount);
  int ActiveVoices() const { return static_cast<int>(active_.size()); }

 private:
  std::vector<Voice*> active_;
  std::vector<float> accumulator_;
};

// Gain factor of an attenuation in hundredths of a decibel (0: 1.0, -602: about 0.5).
float GainFromCentibels(int centibels);

}  // namespace kvn
