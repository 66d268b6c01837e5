// Sound building blocks of the media generator: deterministic noise, resonant filters,
// band-limited oscillators, level and edge shaping into 16-bit samples, and PCM WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

// A finished sound: mono 16-bit samples at `rate`.
struct Pcm {
  int rate = 0;
  std::vector<int16_t> samples;
};

// White noise from a fixed seed: the same sequence on every build.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next();  // -1 to 1

 private:
  uint32_t state_;
};

// A second-order filter (the usual cookbook forms); band-pass has 0 dB gain at its centre.
class Biquad {
 public:
  void BandPass(double frequency, double q, double rate);
  void LowPass(double frequency, double q, double rate);
  void HighPass(double frequency, double q, double rate);
  double Process(double x);

 private:
  void Set(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A pulse wave with polyBLEP edges (no aliasing whistle); phase and increment in cycles.
double PulseWave(double phase, double increment, double duty);
// The sum of the harmonics of a sawtooth below `ceiling` Hz, for voiced sounds.
double HarmonicSaw(double phase, double frequency, double ceiling);

double DecibelsToGain(double db);

// Scales the samples to a peak of `peakDb` dBFS, fades `fadeSeconds` in and out at the ends
// (a click-free start and stop) and rounds them to 16 bits.
Pcm FinishSound(std::vector<double> samples, int rate, double peakDb, double fadeSeconds);

// Writes 16-bit mono PCM in a canonical RIFF WAVE file. Throws std::runtime_error on failure.
void WriteWav(const Pcm& pcm, const std::string& path);

}  // namespace mediagen
