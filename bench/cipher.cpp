// EncryptText cost: a hiscore name (dominated by the key schedule that every call builds) and a
// 4 KiB text (dominated by the block rounds).
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/files/cipher.h"

namespace {

void BM_EncryptTextName(benchmark::State& state) {
  const kvn::RtString key("7rezomib");
  const kvn::RtString name("BRISKWELL");
  for (auto _ : state) benchmark::DoNotOptimize(kvn::EncryptText(key, name));
}
BENCHMARK(BM_EncryptTextName);

void BM_EncryptText4KiB(benchmark::State& state) {
  const kvn::RtString key("7rezomib");
  std::string bytes(4096, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  const kvn::RtString text(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (auto _ : state) benchmark::DoNotOptimize(kvn::EncryptText(key, text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EncryptText4KiB);

}  // namespace

BENCHMARK_MAIN();
