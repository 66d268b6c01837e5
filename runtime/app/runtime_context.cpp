// The run's context and the fresh state each run starts from.
#include "runtime/app/runtime_context.h"

#include "runtime/app/callbacks.h"
#include "runtime/app/frame.h"
#include "runtime/gfx/gfx_lifecycle.h"

namespace kvn {
namespace {

std::unique_ptr<RuntimeContext> current;
bool shutdownBegun = false;

}  // namespace

RuntimeContext& BeginRun() {
  EndRun();
  current = std::make_unique<RuntimeContext>();
  UseValuesState(&current->values);
  UseInputState(&current->input);
  UseSoundEngine(&current->sound);
  UseFilesState(&current->files);
  UseNetState(&current->net);
  shutdownBegun = false;
  ResetFrameState();
  ResetPauseState();
  ResetGraphicsState();
  return *current;
}

RuntimeContext* CurrentRun() { return current.get(); }

bool& ShutdownBegun() { return shutdownBegun; }

void EndRun() {
  if (current == nullptr) return;
  Scene3D = nullptr;
  Engine = nullptr;
  UseValuesState(nullptr);
  UseInputState(nullptr);
  UseSoundEngine(nullptr);
  UseFilesState(nullptr);
  UseNetState(nullptr);
  current.reset();
}

}  // namespace kvn
