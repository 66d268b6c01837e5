// One run of the runtime under one owner: start-up begins a run with a fresh context and shutdown
// ends it, and both can run again in the same process with nothing kept from the run before. The
// context owns the application layer's objects (the engine with its window and 2D tables, the 3D
// scene, the network object); Engine, Scene3D and Network are views of its slots. The subsystems'
// own tables (input, sound, sockets, file channels and stores, locators) are made fresh and emptied
// by their start and release calls, which start-up and shutdown make in order.
#pragma once

#include <memory>

#include "runtime/app/engine.h"
#include "runtime/app/scene3d.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/files/files_state.h"
#include "runtime/input/input_state.h"
#include "runtime/net/net_state.h"
#include "runtime/values/values_state.h"

namespace kvn {

struct RuntimeContext {
  ValuesState values;
  InputState input;
  SoundEngine sound;
  FilesState files;
  NetState net;
  GraphicsState graphics;  // registered by the engine for its life
  std::unique_ptr<OpenGLDovizide> engine;
  std::unique_ptr<Dovizide3D> scene;
};

// Start-up's first step: a new context, and the frame counters, quit keys, pause state, script
// callbacks and graphics state of a fresh run.
RuntimeContext& BeginRun();
// The context of the run under way, or null between runs.
RuntimeContext* CurrentRun();
// Shutdown's last step: the context goes with whatever it still holds.
void EndRun();
// Whether ShutdownRuntime has begun since the last BeginRun, or, before the first one, since the
// process started (an end inside the settings function): it runs once either way.
bool& ShutdownBegun();

}  // namespace kvn
