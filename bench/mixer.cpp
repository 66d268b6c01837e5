// Mixer cost: 16 voices of full-scale sound mixed into one second of output (22050 stereo frames,
// in blocks of 512 as the audio device asks for them), shown as a share of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "runtime/audio/mixer.h"

namespace {

constexpr int kVoices = 16;
constexpr int kBlock = 512;

kvn::SampleHandle TwoSecondTone() {
  auto data = std::make_shared<kvn::SampleData>();
  data->samples.resize(2 * 2 * kvn::kOutputRate);
  for (size_t i = 0; i < data->samples.size(); ++i)
    data->samples[i] = static_cast<int16_t>(20000 * std::sin(static_cast<double>(i) * 0.05));
  return data;
}

void BM_MixSixteenVoicesForOneSecond(benchmark::State& state) {
  const kvn::SampleHandle tone = TwoSecondTone();
  kvn::Mixer mixer;
  kvn::Voice voices[kVoices];
  std::vector<int16_t> out(2 * kBlock);
  double seconds = 0;
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) {
      voices[v] = kvn::Voice();
      voices[v].data = tone;
      voices[v].position = static_cast<size_t>(v) * 100;
      voices[v].gainLeft = 0.7f;
      voices[v].gainRight = 0.3f;
      mixer.Start(&voices[v]);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < kvn::kOutputRate; done += kBlock) {
      mixer.Mix(out.data(), std::min(kBlock, kvn::kOutputRate - done));
      benchmark::DoNotOptimize(out.data());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (mixer.ActiveVoices() != kVoices) state.SkipWithError("a voice ended early");
    mixer.StopAll();
  }
  // Seconds of processor time per second of sound: the share of one core that mixing takes.
  state.counters["core_share_percent"] = 100.0 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixSixteenVoicesForOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
