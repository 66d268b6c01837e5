// Reading a media file out of the packed archive: LocateFile (open the executable, trailer,
// directory walk, stored bytes, LZO1X unpacking into a new block) against plain liblzo2
// decompression of the same stored stream into a ready buffer. Prints both throughputs and the
// ratio.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/files/archive_format.h"
#include "runtime/files/file_locator.h"

namespace {

constexpr int kEntries = 16;
// Each entry unpacks to 262144 bytes, and both benchmarks credit this many bytes per iteration, so
// their throughputs are measured over the same output.
constexpr size_t kEntrySize = 256 * 1024;
// 2 MiB of filler go before the archive, so the archive does not start at offset zero and has to
// be found from the file's layout.
constexpr size_t kExecutableSize = 2 * 1024 * 1024;

// Image-like bytes: runs and gradients with some noise.
std::vector<uint8_t> MediaBytes(uint32_t seed) {
  std::vector<uint8_t> bytes(kEntrySize);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The generator advances on every byte, even patterned ones, so the noise at an index depends
    // only on the seed and that index.
    seed = seed * 1103515245u + 12345u;
    // 96 of every 128 positions get a pattern and the other 32 get noise; for example, i = 1026
    // gives 1026 % 128 = 2, so the byte is 1026 / 512 + 2 * 60 = 122, while i = 1000 gives 104,
    // which takes the top byte of the generator state.
    bytes[i] = (i % 128 < 96) ? static_cast<uint8_t>(i / 512 + (i % 4) * 60) : static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// Built once and shared by both benchmarks; it packs the entries and writes the executable
// followed by the archive to a temporary file.
struct Fixture {
  std::string path;
  std::vector<uint8_t> lastStored;  // the stored form of the entry the benchmarks read
  Fixture() {
    char pattern[] = "/tmp/kvn-bench-archive-XXXXXX";
    // mkstemp only creates a unique empty file; the descriptor is closed at once and the path is
    // reopened by std::ofstream below.
    const int fd = mkstemp(pattern);
    close(fd);
    path = pattern;
    std::vector<kvn::archive::PackedFile> files;
    for (int i = 0; i < kEntries; ++i) {
      const std::vector<uint8_t> bytes = MediaBytes(static_cast<uint32_t>(i));
      files.push_back({"sprite" + std::to_string(i) + ".png", kvn::archive::PackEntry(bytes.data(), bytes.size())});
    }
    // The stored bytes of the entry BM_LocateFileFromArchive looks up, so both benchmarks unpack
    // identical input.
    lastStored = files.back().stored;
    std::vector<uint8_t> archive;
    kvn::archive::BuildArchive(files, &archive);
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> executable(kExecutableSize, '\x7f');
    out.write(executable.data(), static_cast<std::streamsize>(executable.size()));
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }
  // Runs at static destruction, after main returns, and removes the temporary file.
  ~Fixture() { unlink(path.c_str()); }
};

Fixture& Data() {
  // Built on the first call, which happens before any timing loop, so packing and writing are
  // never timed.
  static Fixture fixture;
  return fixture;
}

void BM_LocateFileFromArchive(benchmark::State& state) {
  kvn::FileLocator locator{true, Data().path, {}, {}};
  const std::string name = "Media/sprite" + std::to_string(kEntries - 1) + ".png";  // the last entry
  std::string result;
  for (auto _ : state) {
    if (!kvn::LocateFile(locator, name, &result, true)) state.SkipWithError("not found");
    // DoNotOptimize on the loaded data keeps the load from being dropped.
    benchmark::DoNotOptimize(kvn::LoadLocatedFile(result)->data());
  }
  kvn::ReleaseLocatedFile(locator);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_LocateFileFromArchive);

void BM_PlainLzoDecompress(benchmark::State& state) {
  // lzo_init has to succeed before any lzo1x call.
  if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
  const std::vector<uint8_t>& stored = Data().lastStored;
  std::vector<uint8_t> out(kEntrySize);
  for (auto _ : state) {
    // In and out: it holds the buffer's capacity on entry and the unpacked length on return, so it
    // is reset each pass.
    lzo_uint length = out.size();
    // The first 4 bytes of the stored form come before the LZO1X stream and are skipped; LZO1X
    // decompression takes no work memory, hence nullptr.
    lzo1x_decompress_safe(stored.data() + 4, stored.size() - 4, out.data(), &length, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_PlainLzoDecompress);

// Keeps each benchmark's throughput for the closing comparison.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The counter is present only for benchmarks that called SetBytesProcessed, and a later run
      // with the same name overwrites the earlier one.
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) throughput[run.benchmark_name()] = bytes->second.value;
    }
  }
  std::map<std::string, double> throughput;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] yields 0 for a benchmark that did not run, such as one left out by a filter, and
  // that skips the summary below.
  const double located = reporter.throughput["BM_LocateFileFromArchive"];
  const double plain = reporter.throughput["BM_PlainLzoDecompress"];
  if (located > 0 && plain > 0) {
    std::printf("\narchive look-up + unpacking: %8.1f MiB/s\n", located / (1 << 20));
    std::printf("plain liblzo2 decompression: %8.1f MiB/s\n", plain / (1 << 20));
    // For example, 400 MiB/s through the archive against 800 MiB/s plain prints 0.50.
    std::printf("ratio (archive / plain):     %8.2f\n", located / plain);
  }
  benchmark::Shutdown();
  return 0;
}
