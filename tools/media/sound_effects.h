// The game's sound effects: five distinct dog barks and the penguin's squawk.
#pragma once

#include "tools/media/audio.h"

namespace mediagen {

constexpr int kEffectRate = 22050;
constexpr int kBarkCount = 5;
constexpr double kEffectPeakDb = -3.0;

// Bark 1 to 5 ("woof1.wav" to "woof5.wav").
Pcm SynthesiseBark(int number);
Pcm SynthesisePenguinSquawk();

}  // namespace mediagen
