// Barks and the squawk are voiced sounds made the way a throat makes them: a harmonic-rich
// source at a gliding pitch, plus breath noise, shaped by moving formant resonances and a
// fast-attack envelope. Each sound is a list of syllables, given as data below.
#include "tools/media/sound_effects.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

namespace {

// One syllable. Pitch glides start -> peak (over the first quarter) -> end; the mouth opens
// and closes over the syllable, moving the two formants from their closed to open values.
struct Syllable {
  double start, duration;                                             // seconds
  double pitchStart, pitchPeak, pitchEnd;                             // Hz
  double formant1Closed, formant1Open, formant2Closed, formant2Open;  // Hz
  double breath;                                                      // share of noise in the source
  double buzz;  // depth of a fast amplitude flutter (a rough, honking voice)
};

struct Call {
  double length;  // seconds, including the decay after the last syllable
  const Syllable* syllables;
  int count;
  uint32_t seed;
};

constexpr Syllable kWoof1[] = {{0.0, 0.20, 520, 560, 300, 380, 780, 900, 1500, 0.22, 0}};
constexpr Syllable kWoof2[] = {{0.0, 0.15, 760, 820, 480, 480, 950, 1100, 1900, 0.18, 0}};
constexpr Syllable kWoof3[] = {{0.0, 0.28, 360, 380, 210, 320, 640, 760, 1250, 0.28, 0}};
constexpr Syllable kWoof4[] = {{0.0, 0.13, 600, 640, 380, 420, 820, 950, 1600, 0.22, 0},
                               {0.19, 0.14, 620, 660, 360, 420, 840, 950, 1650, 0.22, 0}};
constexpr Syllable kWoof5[] = {{0.0, 0.40, 480, 680, 380, 400, 820, 950, 1500, 0.16, 0}};
constexpr Syllable kSquawk[] = {{0.00, 0.11, 430, 480, 450, 700, 950, 1600, 2300, 0.10, 0.35},
                                {0.15, 0.11, 450, 500, 470, 700, 950, 1600, 2300, 0.10, 0.35},
                                {0.30, 0.40, 470, 580, 400, 650, 1000, 1500, 2400, 0.12, 0.35}};

constexpr Call kBarks[kBarkCount] = {
    {0.26, kWoof1, 1, 11}, {0.20, kWoof2, 1, 22}, {0.34, kWoof3, 1, 33}, {0.38, kWoof4, 2, 44}, {0.46, kWoof5, 1, 55},
};
constexpr Call kPenguinCall = {0.78, kSquawk, 3, 66};

double Glide(double u, double start, double peak, double end) {
  if (u < 0.25) return start + (peak - start) * std::sin(u / 0.25 * M_PI / 2);
  const double v = (u - 0.25) / 0.75;
  return peak + (end - peak) * v * v * (3 - 2 * v);
}

void AddSyllable(const Syllable& s, Noise& noise, std::vector<double>& out) {
  const int first = static_cast<int>(s.start * kEffectRate);
  const int count = static_cast<int>((s.duration + 0.06) * kEffectRate);
  Biquad formant1, formant2, presence;
  double phase = 0;
  for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
    const double t = static_cast<double>(i) / kEffectRate;
    const double u = std::min(1.0, t / s.duration);
    const double open = std::pow(std::sin(M_PI * u), 0.6);
    // Filters are retuned every 32 samples: smooth enough, and cheap.
    if (i % 32 == 0) {
      formant1.BandPass(s.formant1Closed + (s.formant1Open - s.formant1Closed) * open, 4.0, kEffectRate);
      formant2.BandPass(s.formant2Closed + (s.formant2Open - s.formant2Closed) * open, 6.0, kEffectRate);
      presence.BandPass(2800, 2.0, kEffectRate);
    }
    const double pitch = Glide(u, s.pitchStart, s.pitchPeak, s.pitchEnd);
    phase += pitch / kEffectRate;
    phase -= std::floor(phase);
    double source = HarmonicSaw(phase, pitch, 5000) + s.breath * noise.Next() * 2.5;
    if (s.buzz > 0) source *= 1 - s.buzz * (0.5 + 0.5 * std::sin(2 * M_PI * 55 * t));
    // A sharp onset, then a decay that closes off the syllable; the tail rings out.
    const double attack = 1 - std::exp(-t / 0.004);
    const double body = t < s.duration ? std::exp(-1.6 * u) : std::exp(-1.6) * std::exp(-(t - s.duration) / 0.012);
    const double voiced = formant1.Process(source) + 0.7 * formant2.Process(source) + 0.25 * presence.Process(source);
    out[first + i] += voiced * attack * body;
  }
}

Pcm Render(const Call& call) {
  std::vector<double> samples(static_cast<size_t>(call.length * kEffectRate), 0.0);
  Noise noise(call.seed);
  for (int k = 0; k < call.count; ++k) AddSyllable(call.syllables[k], noise, samples);
  // Take out any slow offset, so the sound starts and ends at rest.
  Biquad rumble;
  rumble.HighPass(90, 0.7, kEffectRate);
  for (double& s : samples) s = rumble.Process(s);
  return FinishSound(std::move(samples), kEffectRate, kEffectPeakDb, 0.004);
}

}  // namespace

Pcm SynthesiseBark(int number) { return Render(kBarks[number - 1]); }

Pcm SynthesisePenguinSquawk() { return Render(kPenguinCall); }

}  // namespace mediagen
