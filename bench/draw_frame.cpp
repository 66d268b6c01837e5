// The cost of one typical game frame on the headless window: a full-screen textured quad, 60
// small textured quads (one batch each, as the game draws its actors) and 20 lines of text, then
// glFinish. Timed in processor time of the whole process (the software renderer draws on threads
// of its own) and set against the 33.3 ms budget of a frame at 30 frames per second.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/settings.h"
#include "runtime/gfx/fonts.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/platform/platform.h"
#include "runtime/values/rt_array.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 30;

void MakeSprite(int sprite, int width, int height) {
  kvn::RtArray<int32_t> pixels;
  kvn::DimArray(pixels, width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels(x + y * width) = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>((x * 7) ^ (y * 13)) * 0x010101u);
    }
  }
  kvn::SpriteFromArray(pixels, sprite, width, height);
}

void Quad(int sprite, float x, float y, float w, float h, float tx, float ty, float tw, float th) {
  kvn::BeginPolygon(sprite, 0);
  kvn::AddPolygonVertex(x, y, tx, ty, 0xFFFFFF);
  kvn::AddPolygonVertex(x, y + h, tx, ty + th, 0xFFFFFF);
  kvn::AddPolygonVertex(x + w, y + h, tx + tw, ty + th, 0xFFFFFF);
  kvn::AddPolygonVertex(x + w, y, tx + tw, ty, 0xFFFFFF);
  kvn::EndPolygon();
}

void DrawTypicalFrame(int frame) {
  kvn::SetLinearFiltering(0);
  Quad(0, 0, 0, 640, 480, 0, 0, 640, 480);
  for (int i = 0; i < 60; ++i) {
    const float x = static_cast<float>((i * 97 + frame * 3) % 608);
    const float y = static_cast<float>((i * 53) % 448);
    Quad(1 + i % 3, x, y, 32, 32, static_cast<float>((i % 6) * 32), 0, 32, 32);
  }
  for (int line = 0; line < 20; ++line) kvn::PrintText("SCORE 1230  LIVES 2  LEVEL 3  WOOF", 8, 24.0 * line, 0);
  glFinish();
}

void BM_TypicalFrame(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    DrawTypicalFrame(frame++);
    state.SetIterationTime(bench::ProcessCpuSeconds() - start);
  }
}
BENCHMARK(BM_TypicalFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("KVN_HEADLESS", "1", 1);
  char name[] = "bench_draw_frame";
  char* args[] = {name, nullptr};
  if (!kvn::platform::InitProcess(1, args)) return 1;
  kvn::RuntimeStartup(1, "draw frame bench");
  if (kvn::Engine() == nullptr || kvn::Engine()->window == nullptr) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  MakeSprite(0, 640, 480);
  for (int sprite = 1; sprite <= 3; ++sprite) MakeSprite(sprite, 192, 96);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  constexpr int kFrames = 200;
  const double start = bench::ProcessCpuSeconds();
  for (int i = 0; i < kFrames; ++i) DrawTypicalFrame(i);
  const double perFrameMs = (bench::ProcessCpuSeconds() - start) * 1000 / kFrames;
  std::printf("\nTypical frame (full-screen quad, 60 sprite quads, 20 text lines, glFinish)\n");
  std::printf("  processor time per frame  %8.3f ms\n", perFrameMs);
  std::printf("  frame budget at 30 fps    %8.3f ms\n", kBudgetMs);
  std::printf("  share of the budget       %8.1f %%\n", 100 * perFrameMs / kBudgetMs);
  benchmark::Shutdown();
  return 0;
}
