// Renders the score: a pulse lead with delayed vibrato, a thin pulse arpeggio of the chords,
// a triangle bass and noise drums. Everything that sounds past the last step is added back
// at the start, so the piece loops without a seam.
#include "tools/media/music.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "tools/media/music_score.h"

namespace mediagen {

namespace {

// Every step is exactly this many whole samples, so step n always starts at n × kStepSamples and
// the piece has no rounding drift.
constexpr int kStepSamples = static_cast<int>(kStepSeconds * kMusicRate);

struct Note {
  int step;    // first step, counted from the start of the piece
  int length;  // in steps
  int key;     // MIDI note number, 60 is middle C
};

// The token is a letter A–G, an optional '#' and one octave digit. "C4" gives 12 × 5 + 0 = 60 and
// "A#3" gives 12 × 4 + 10 = 58. Lower-case letters, flats and two-digit octaves throw.
int KeyNumber(const std::string& token) {
  static constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') {
    throw std::runtime_error("bad note in the score: " + token);
  }
  int semitone = kLetterSemitone[token[0] - 'A'];
  size_t at = 1;
  if (token[at] == '#') {
    ++semitone;
    ++at;
  }
  if (at + 1 != token.size() || token[at] < '0' || token[at] > '9') {
    throw std::runtime_error("bad note in the score: " + token);
  }
  return 12 * (token[at] - '0' + 1) + semitone;
}

// This is equal temperament with key 69 at 440 Hz. Fractional keys are accepted, which lets the
// vibrato bend the pitch.
double Frequency(double key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

std::vector<std::string> Tokens(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// Each kSong entry is read as eight bars, and the bar index keeps counting across sections.
template <typename Visit>
void ForEachBar(Visit visit) {
  int bar = 0;
  for (const ScoreBar* section : kSong) {
    for (int i = 0; i < 8; ++i) visit(section[i], bar++);
  }
}

int SongSteps() {
  int bars = 0;
  ForEachBar([&](const ScoreBar&, int) { ++bars; });
  return bars * kStepsPerBar;
}

// The notes of one voice ("lead" or "bass" field) over the whole piece.
std::vector<Note> VoiceNotes(const char* ScoreBar::*field) {
  std::vector<Note> notes;
  bool holding = false;
  ForEachBar([&](const ScoreBar& bar, int index) {
    const std::vector<std::string> tokens = Tokens(bar.*field);
    // Bar numbers in errors count from 1.
    if (tokens.size() != kStepsPerBar) {
      throw std::runtime_error("bar " + std::to_string(index + 1) + " has " + std::to_string(tokens.size()) + " steps");
    }
    for (int k = 0; k < kStepsPerBar; ++k) {
      const std::string& token = tokens[k];
      if (token == "-") {
        if (holding) ++notes.back().length;
      } else if (token == ".") {
        holding = false;
      } else {
        notes.push_back({index * kStepsPerBar + k, 1, KeyNumber(token)});
        holding = true;
      }
    }
  });
  return notes;
}

// Adds a sample at a position of the piece, wrapping past the end to the start.
class LoopBuffer {
 public:
  explicit LoopBuffer(size_t length) : samples_(length, 0.0) {}
  // Positions past the end wrap modulo the length. With length L, position L + 5 adds into sample
  // 5, so note tails and drum decays spill into the start of the loop.
  void Add(size_t position, double value) { samples_[position % samples_.size()] += value; }
  std::vector<double>& Samples() { return samples_; }

 private:
  std::vector<double> samples_;
};

void RenderLead(LoopBuffer& out) {
  constexpr double kVolume = 0.30, kRelease = 0.05;
  for (const Note& note : VoiceNotes(&ScoreBar::lead)) {
    // Each note is cut 10 ms short of its full length, then fades over 50 ms. Its sample count
    // includes that release, so the tail overlaps the next note and the two sum.
    const double held = note.length * kStepSeconds - 0.01;
    const int count = static_cast<int>((held + kRelease) * kMusicRate);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kMusicRate;
      // Vibrato fades in on long notes only, as a player would add it.
      const double vibrato = 0.18 * std::clamp((t - 0.18) / 0.15, 0.0, 1.0) * std::sin(2 * M_PI * 5.5 * t);
      // Phase is accumulated sample by sample rather than computed from t, so the changing vibrato
      // pitch never makes the phase jump.
      const double increment = Frequency(note.key + vibrato) / kMusicRate;
      phase += increment;
      phase -= std::floor(phase);
      // A 4 ms attack, then a level that sinks from 1 toward 0.62 with a 90 ms time constant.
      double level = std::min(1.0, t / 0.004) * (0.62 + 0.38 * std::exp(-t / 0.09));
      if (t > held) level *= std::max(0.0, 1 - (t - held) / kRelease);
      out.Add(static_cast<size_t>(note.step) * kStepSamples + i, kVolume * level * PulseWave(phase, increment, 0.25));
    }
  }
}

// A linear search of kChords by name; an unknown name throws.
std::vector<int> ChordKeys(const std::string& name) {
  for (const ChordNotes& chord : kChords) {
    if (name == chord.name) {
      std::vector<int> keys;
      for (const std::string& token : Tokens(chord.notes)) keys.push_back(KeyNumber(token));
      return keys;
    }
  }
  throw std::runtime_error("unknown chord in the score: " + name);
}

// Each step plays one note of the chord, cycling through its keys by step index; with three keys,
// steps 0–3 use keys 0, 1, 2, 0. The first half of the bar uses the first chord, the second half
// the second.
void RenderArpeggio(LoopBuffer& out) {
  constexpr double kVolume = 0.085;
  const int count = kStepSamples;
  ForEachBar([&](const ScoreBar& bar, int index) {
    const std::vector<std::string> halves = Tokens(bar.chords);
    if (halves.size() != 2) throw std::runtime_error("a bar needs two chords: " + *halves.data());
    for (int k = 0; k < kStepsPerBar; ++k) {
      const std::vector<int> keys = ChordKeys(halves[k < kStepsPerBar / 2 ? 0 : 1]);
      const double increment = Frequency(keys[k % keys.size()]) / kMusicRate;
      double phase = 0;
      for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kMusicRate;
        phase += increment;
        phase -= std::floor(phase);
        // A 2 ms attack and a 45 ms decay; the last 80 samples ramp to zero, so each note ends
        // exactly at its step boundary without a click.
        const double level = std::min(1.0, t / 0.002) * std::exp(-t / 0.045) * std::min(1.0, (count - i) / 80.0);
        out.Add(static_cast<size_t>(index * kStepsPerBar + k) * kStepSamples + i,
                kVolume * level * PulseWave(phase, increment, 0.125));
      }
    }
  });
}

// A triangle wave, as the classic consoles' bass channel.
double Triangle(double phase) { return 4 * std::fabs(phase - 0.5) - 1; }

void RenderBass(LoopBuffer& out) {
  constexpr double kVolume = 0.42, kRelease = 0.03;
  for (const Note& note : VoiceNotes(&ScoreBar::bass)) {
    const double held = note.length * kStepSeconds - 0.025;
    const int count = static_cast<int>((held + kRelease) * kMusicRate);
    const double increment = Frequency(note.key) / kMusicRate;
    // At phase 0.75 Triangle gives 4 × 0.25 − 1 = 0. Just past it the value is 4 × (phase − 0.5) −
    // 1, which is rising.
    double phase = 0.75;  // starts at zero, rising
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kMusicRate;
      phase += increment;
      phase -= std::floor(phase);
      double level = std::min(1.0, t / 0.003) * (0.8 + 0.2 * std::exp(-t / 0.06));
      if (t > held) level *= std::max(0.0, 1 - (t - held) / kRelease);
      out.Add(static_cast<size_t>(note.step) * kStepSamples + i, kVolume * level * Triangle(phase));
    }
  }
}

void RenderDrums(LoopBuffer& out) {
  // A fixed seed and one generator shared by all hits in score order make the noise identical on
  // every run. Adding or moving a hit changes the noise every later hit receives.
  Noise noise(2024);
  ForEachBar([&](const ScoreBar& bar, int index) {
    if (std::strlen(bar.drums) != kStepsPerBar) {
      throw std::runtime_error("drum bar " + std::to_string(index + 1) + " needs 16 steps");
    }
    for (int k = 0; k < kStepsPerBar; ++k) {
      const char hit = bar.drums[k];
      if (hit == '.') continue;
      const size_t start = static_cast<size_t>(index * kStepsPerBar + k) * kStepSamples;
      Biquad colour;
      if (hit == 's') colour.BandPass(1900, 0.9, kMusicRate);
      if (hit == 'h' || hit == 'o') colour.HighPass(7000, 0.7, kMusicRate);
      // 'h' and 'o' share the high-pass filter and differ only in decay.
      const double decay = hit == 'k' ? 0.11 : hit == 's' ? 0.10 : hit == 'o' ? 0.12 : 0.03;
      // Each hit lasts six time constants, so a kick runs 0.66 s and ends with its envelope near
      // e^-6, about 0.0025.
      const int count = static_cast<int>(decay * 6 * kMusicRate);
      double phase = 0;
      for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kMusicRate;
        const double envelope = std::min(1.0, t / 0.001) * std::exp(-t / decay);
        double value = 0;
        if (hit == 'k') {
          // A sine whose pitch falls fast: the thump of a kick.
          phase += (50 + 110 * std::exp(-t / 0.03)) / kMusicRate;
          value = 0.55 * std::sin(2 * M_PI * phase);
        } else if (hit == 's') {
          phase += 185.0 / kMusicRate;
          // The snare is band-passed noise mixed with a quiet 185 Hz sine.
          value = 0.28 * colour.Process(noise.Next()) * 1.8 + 0.10 * std::sin(2 * M_PI * phase);
        } else {
          value = 0.10 * colour.Process(noise.Next());
        }
        out.Add(start + i, value * envelope);
      }
    }
  });
}

}  // namespace

Pcm RenderMusic() {
  // The buffer holds exactly SongSteps × kStepSamples samples. Every voice adds into it, so the
  // order in which they render does not change the sum.
  LoopBuffer piece(static_cast<size_t>(SongSteps()) * kStepSamples);
  RenderBass(piece);
  RenderArpeggio(piece);
  RenderLead(piece);
  RenderDrums(piece);
  return FinishSound(std::move(piece.Samples()), kMusicRate, kMusicPeakDb, 0.003);
}

Pcm RenderSilence() {
  Pcm pcm;
  pcm.rate = kMusicRate;
  // The sample count truncates kSilenceSeconds × kMusicRate to whole samples.
  pcm.samples.assign(static_cast<size_t>(kSilenceSeconds * kMusicRate), 0);
  return pcm;
}

// Encodes mono, constant 96 kbps at the input rate, with the Info tag frame enabled.
std::vector<unsigned char> EncodeMp3(const Pcm& pcm) {
  lame_global_flags* lame = lame_init();
  if (lame == nullptr) throw std::runtime_error("LAME cannot start");
  lame_set_in_samplerate(lame, pcm.rate);
  lame_set_out_samplerate(lame, pcm.rate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, 96);
  lame_set_quality(lame, 5);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw std::runtime_error("LAME refuses the encoding settings");
  }
  // Each sample is converted to short, LAME's 16-bit input. The same buffer serves as left and
  // right, since the stream is mono.
  std::vector<short> samples(pcm.samples.begin(), pcm.samples.end());
  // 1.25 samples per byte plus 7200 bytes covers the encode call, and the extra 8192 bytes leave
  // room for the flush.
  std::vector<unsigned char> out(samples.size() + samples.size() / 4 + 7200 + 8192);
  const int encoded = lame_encode_buffer(lame, samples.data(), samples.data(), static_cast<int>(samples.size()),
                                         out.data(), static_cast<int>(out.size()));
  // The flush writes directly after the encoded bytes and runs only if encoding succeeded.
  const int flushed =
      encoded < 0 ? -1 : lame_encode_flush(lame, out.data() + encoded, static_cast<int>(out.size()) - encoded);
  // The first frame written is a placeholder for the Info frame, filled in once the
  // stream is complete.
  unsigned char tag[2880];
  const size_t tagSize = flushed < 0 ? 0 : lame_get_lametag_frame(lame, tag, sizeof tag);
  lame_close(lame);
  // Fails on any LAME error, on an empty tag, or on a tag longer than the whole stream it must
  // overwrite.
  if (encoded < 0 || flushed < 0 || tagSize == 0 || tagSize > static_cast<size_t>(encoded + flushed)) {
    throw std::runtime_error("LAME failed to encode");
  }
  out.resize(static_cast<size_t>(encoded + flushed));
  // The tag frame replaces the start of the stream once the stream is complete.
  std::memcpy(out.data(), tag, tagSize);
  return out;
}

}  // namespace mediagen
