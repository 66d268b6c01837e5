// The run's context and the fresh state each run starts from.
#include "runtime/app/runtime_context.h"

namespace kvn {
namespace {

// The one place where app keeps state outside the run context.
AppProcessState process;

}  // namespace

AppProcessState& AppProcess() { return process; }

AppState& App() { return process.run != nullptr ? process.run->app : process.standby; }

RuntimeContext& BeginRun() {
  EndRun();
  std::unique_ptr<RuntimeContext>& current = process.run;
  current = std::make_unique<RuntimeContext>();
  UseBaseState(&current->base);
  UseValuesState(&current->values);
  UseInputState(&current->input);
  UseSoundEngine(&current->sound);
  UseFilesState(&current->files);
  UseNetState(&current->net);
  process.shutdownBegun = false;
  return *current;
}

RuntimeContext* CurrentRun() { return process.run.get(); }

bool& ShutdownBegun() { return process.shutdownBegun; }

void EndRun() {
  std::unique_ptr<RuntimeContext>& current = process.run;
  if (current == nullptr) return;
  current->net.network.reset();
  current->scene.reset();
  current->engine.reset();
  UseBaseState(nullptr);
  UseValuesState(nullptr);
  UseInputState(nullptr);
  UseSoundEngine(nullptr);
  UseFilesState(nullptr);
  UseNetState(nullptr);
  current.reset();
}

}  // namespace kvn
