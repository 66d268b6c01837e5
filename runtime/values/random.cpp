// The script random number generator: ISAAC (256 words of state, accumulators a, b, c and a result
// block of 256 words), seeded by SeedRandom; every draw runs one full generation step.
#include <cstdint>
#include <cstring>

#include "runtime/values/rt_math.h"
#include "runtime/values/values_state.h"

namespace kvn {
namespace {

constexpr int kWords = RandomState::kWords;
constexpr uint32_t kGoldenRatio = 0x9E3779B9u;
using IsaacState = RandomState;

// One generation step: 256 new result words.
void Generate(IsaacState& s) {
  s.c += 1;
  s.b += s.c;
  for (int i = 0; i < kWords; ++i) {
    const uint32_t x = s.memory[i];
    switch (i & 3) {
      case 0: s.a ^= s.a << 13; break;
      case 1: s.a ^= s.a >> 6; break;
      case 2: s.a ^= s.a << 2; break;
      case 3: s.a ^= s.a >> 16; break;
    }
    s.a += s.memory[(i + 128) & 255];
    const uint32_t y = s.memory[(x >> 2) & 255] + s.a + s.b;
    s.memory[i] = y;
    s.b = s.memory[(y >> 10) & 255] + x;
    s.results[i] = s.b;
  }
}

void Mix(uint32_t m[8]) {
  // clang-format off
  m[0] ^= m[1] << 11; m[3] += m[0]; m[1] += m[2];
  m[1] ^= m[2] >> 2;  m[4] += m[1]; m[2] += m[3];
  m[2] ^= m[3] << 8;  m[5] += m[2]; m[3] += m[4];
  m[3] ^= m[4] >> 16; m[6] += m[3]; m[4] += m[5];
  m[4] ^= m[5] << 10; m[7] += m[4]; m[5] += m[6];
  m[5] ^= m[6] >> 4;  m[0] += m[5]; m[6] += m[7];
  m[6] ^= m[7] << 8;  m[1] += m[6]; m[7] += m[0];
  m[7] ^= m[0] >> 9;  m[2] += m[7]; m[0] += m[1];
  // clang-format on
}

uint32_t Next32() {
  IsaacState& generator = Values().random;
  if (!generator.seeded) SeedRandom(0);
  Generate(generator);
  return generator.results[0];
}

}  // namespace

void SeedRandom(int32_t seed) {
  IsaacState& s = Values().random;
  s = IsaacState{};
  uint32_t mixing[8];
  for (uint32_t& word : mixing) word = kGoldenRatio;
  for (int round = 0; round < 4; ++round) Mix(mixing);
  // First pass: the seed enters the first mixing word before each of the 32 steps.
  for (int i = 0; i < kWords; i += 8) {
    mixing[0] += static_cast<uint32_t>(seed);
    for (int k = 0; k < 8; ++k) mixing[k] += s.results[i + k];
    Mix(mixing);
    std::memcpy(&s.memory[i], mixing, sizeof mixing);
  }
  // Second pass: every word of the memory influences every other.
  for (int i = 0; i < kWords; i += 8) {
    for (int k = 0; k < 8; ++k) mixing[k] += s.memory[i + k];
    Mix(mixing);
    std::memcpy(&s.memory[i], mixing, sizeof mixing);
  }
  Generate(s);
  s.seeded = true;
}

int32_t RandomInt(int32_t n) {
  if (n <= 0) return 0;
  return static_cast<int32_t>(Next32() % (static_cast<uint32_t>(n) + 1u));
}

}  // namespace kvn
