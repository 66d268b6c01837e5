// Mixing of the playing voices into the output block.
#include "runtime/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace kvn {

// The exponent is centibels / 2000, so -602 gives 10^-0.301 ≈ 0.5 and -10000 gives 10^-5.
float GainFromCentibels(int centibels) { return static_cast<float>(std::pow(10.0, centibels / 2000.0)); }

// A voice with no data, or one already at its end, is marked stopped and is not added. A voice
// already in the list is not added twice, so restarting it only sets playing.
void Mixer::Start(Voice* voice) {
  if (voice->data == nullptr || voice->position >= voice->data->Frames()) {
    voice->playing = false;
    return;
  }
  voice->playing = true;
  if (std::find(active_.begin(), active_.end(), voice) == active_.end()) active_.push_back(voice);
}

// Once out of active_, Mix no longer advances the voice. Without rewind the position is kept, and
// PauseMusic relies on that to resume.
void Mixer::Stop(Voice* voice, bool rewind) {
  voice->playing = false;
  if (rewind) voice->position = 0;
  std::erase(active_, voice);
}

// Every active voice is rewound, whatever its rewindAtEnd says.
void Mixer::StopAll() {
  for (Voice* voice : active_) {
    voice->playing = false;
    voice->position = 0;
  }
  active_.clear();
}

void Mixer::Mix(int16_t* out, int frameCount) {
  const size_t count = static_cast<size_t>(std::max(frameCount, 0));
  accumulator_.assign(count * 2, 0.0f);
  for (Voice* voice : active_) {
    const SampleData& data = *voice->data;
    // A voice shorter than the block adds only its remaining frames and leaves the rest of the
    // block to the other voices.
    const size_t frames = std::min(count, data.Frames() - voice->position);
    const float left = voice->gainLeft;
    const float right = voice->gainRight;
    float* to = accumulator_.data();
    if (data.channels == 1) {
      const int16_t* from = data.samples.data() + voice->position;
      for (size_t i = 0; i < frames; ++i) {
        to[2 * i] += from[i] * left;
        to[2 * i + 1] += from[i] * right;
      }
    } else {
      const int16_t* from = data.samples.data() + voice->position * 2;
      for (size_t i = 0; i < frames; ++i) {
        to[2 * i] += from[2 * i] * left;
        to[2 * i + 1] += from[2 * i + 1] * right;
      }
    }
    voice->position += frames;
    // At its end a sound buffer rewinds for its next play, while music (rewindAtEnd false) stays
    // at its end.
    if (voice->position >= voice->data->Frames()) {
      voice->playing = false;
      if (voice->rewindAtEnd) voice->position = 0;
    }
  }
  // Finished voices are removed after the loop, so the range-for over active_ is not disturbed.
  std::erase_if(active_, [](const Voice* voice) { return !voice->playing; });
  // Sums saturate: two samples of 30000 make 60000, which is clamped to 32767 before rounding.
  for (size_t i = 0; i < count * 2; ++i)
    out[i] = static_cast<int16_t>(std::lrint(std::clamp(accumulator_[i], -32768.0f, 32767.0f)));
}

}  // namespace kvn
