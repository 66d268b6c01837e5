// Noise, filters, oscillators, level shaping and the WAV writer.
#include "tools/media/audio.h"

#include <algorithm>
#include <cmath>

#include "tools/media/output_file.h"

namespace mediagen {

double Noise::Next() {
  // xorshift32: fast, and the sequence is fixed by the seed alone.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // State covers 0 to 2^32-1, so the division maps it onto -1 up to just under 1; for example,
  // state 2^31 gives 0. A seed of 0 stays 0 through every shift, and every value is then -1.
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2) {
  // Dividing every coefficient by a0 leaves a0 as 1, so Process needs no division per sample.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::BandPass(double frequency, double q, double rate) {
  const double w = 2 * M_PI * frequency / rate;
  const double alpha = std::sin(w) / (2 * q);
  // With b0 = alpha and b2 = -alpha the band-pass has unit gain at `frequency`; q sets its width
  // through alpha = sin(w) / 2q.
  Set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
}

void Biquad::LowPass(double frequency, double q, double rate) {
  const double w = 2 * M_PI * frequency / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(double frequency, double q, double rate) {
  const double w = 2 * M_PI * frequency / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

double Biquad::Process(double x) {
  // Direct form I: the output mixes the input with the two previous inputs and outputs. The
  // assignments below shift that history, and each old value is read before it is overwritten.
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

namespace {

// The polyBLEP residual that rounds off a step at phase 0 of a wave with this increment.
double Blep(double t, double dt) {
  // Within one increment after the edge, t is rescaled to 0..1 and the correction rises from -1 to
  // 0. Within one increment before the wrap, t is rescaled to -1..0 and the correction rises from
  // 0 to 1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

double PulseWave(double phase, double increment, double duty) {
  // The rising edge is at phase 0 and the falling one at phase `duty`. Shifting the phase by 1 -
  // duty moves that second edge to 0, so the same residual, subtracted, rounds it off.
  double value = phase < duty ? 1.0 : -1.0;
  value += Blep(phase, increment);
  value -= Blep(std::fmod(phase + 1 - duty, 1.0), increment);
  // Remove the pulse's DC part so that narrow duties sit around zero.
  return value - (2 * duty - 1);
}

double HarmonicSaw(double phase, double frequency, double ceiling) {
  double sum = 0;
  // At least one harmonic, and otherwise as many as fit below the ceiling: 220 Hz under 4000 Hz
  // gives 18.
  const int harmonics = std::max(1, static_cast<int>(ceiling / frequency));
  for (int k = 1; k <= harmonics; ++k) sum += std::sin(2 * M_PI * k * phase) / k;
  return sum * 0.6;
}

double DecibelsToGain(double db) { return std::pow(10.0, db / 20.0); }

Pcm FinishSound(std::vector<double> samples, int rate, double peakDb, double fadeSeconds) {
  double peak = 0;
  for (const double s : samples) peak = std::max(peak, std::fabs(s));
  // A silent buffer gets gain 0 instead of a division by zero.
  const double gain = peak > 0 ? DecibelsToGain(peakDb) / peak : 0;
  // The fade is capped at half the length so that the fade-in and fade-out cannot overlap; for
  // example, 0.01 s at 44100 Hz is 441 samples.
  const size_t fade = std::min(samples.size() / 2, static_cast<size_t>(fadeSeconds * rate));
  Pcm pcm;
  pcm.rate = rate;
  pcm.samples.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    double s = samples[i] * gain;
    const size_t edge = std::min(i, samples.size() - 1 - i);
    // Edge is the distance to the nearer end. The raised cosine goes from 0 at the first and last
    // samples to 1 at `fade` samples in.
    if (edge < fade) s *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(edge) / fade);
    // Clamping before scaling keeps rounding inside the int16 range.
    pcm.samples[i] = static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
  }
  return pcm;
}

namespace {

void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

void WriteWav(const Pcm& pcm, const std::string& path) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::vector<unsigned char> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size counts everything after its own eight bytes: the 36 remaining header bytes plus
  // the sample data.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(pcm.rate));
  // Byte rate, and block align below, follow from mono 16-bit samples, which take two bytes per
  // frame.
  Put32(out, static_cast<uint32_t>(pcm.rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  // The cast keeps each sample's two's-complement bits, written low byte first like every other
  // field.
  for (const int16_t s : pcm.samples) Put16(out, static_cast<uint16_t>(s));
  WriteFileBytes(out, path);
}

}  // namespace mediagen
