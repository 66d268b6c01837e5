// Time from program start to the first title frame with the hiscore server refusing connections:
// build/zorvik run headless on the real clock with a script that closes the window during the first
// frame of the title loop, timed from spawn to exit (wall time), set beside the floor that the
// frame waits alone make (the five frames before it at 30 frames per second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/app/entry.h"

extern char** environ;

namespace {

// Presented frames before the title loop: the logo, two with "CONTACTING HISCORE SERVER", one after
// the hiscore tables, one on entering the title screen. The title loop's first frame is number 5.
constexpr const char* kScript = "5 close\n";

std::string gameFolder;
std::string scriptPath;

double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the game to its end; false when it could not be started or did not exit with status 0.
bool RunToFirstTitleFrame() {
  const std::string program = gameFolder + "/zorvik";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartToFirstTitleFrame(benchmark::State& state) {
  for (auto _ : state) {
    const double start = WallSeconds();
    if (!RunToFirstTitleFrame()) {
      state.SkipWithError("the game did not run to its end");
      return;
    }
    state.SetIterationTime(WallSeconds() - start);
  }
}
BENCHMARK(BM_StartToFirstTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  gameFolder = kvn::ExecutableFolder() + "/..";
  char scriptName[] = "/tmp/zorvik-startup-bench-XXXXXX";
  const int fd = mkstemp(scriptName);
  if (fd < 0 || write(fd, kScript, std::char_traits<char>::length(kScript)) < 0) return 1;
  close(fd);
  scriptPath = scriptName;
  setenv("KVN_HEADLESS", "1", 1);
  setenv("KVN_REAL_CLOCK", "1", 1);
  setenv("KVN_SCRIPT", scriptPath.c_str(), 1);
  setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
  setenv("ZORVIK_HISCORE_PORT", "9", 1);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  constexpr int kRuns = 5;
  const double start = WallSeconds();
  for (int i = 0; i < kRuns; ++i) {
    if (!RunToFirstTitleFrame()) return 1;
  }
  const double perRunMs = (WallSeconds() - start) * 1000 / kRuns;
  const double frameWaitsMs = 5 * 1000.0 / 30;
  std::printf("\nStart to first title frame, hiscore server refusing connections\n");
  std::printf("  wall time from spawn to exit     %8.1f ms\n", perRunMs);
  std::printf("  frame waits before it (5 frames) %8.1f ms\n", frameWaitsMs);
  std::printf("  everything else                  %8.1f ms\n", perRunMs - frameWaitsMs);
  benchmark::Shutdown();
  unlink(scriptPath.c_str());
  return 0;
}
