// One run of the runtime under one owner: start-up begins a run with a fresh context and shutdown
// ends it, and both can run again in the same process with nothing kept from the run before. The
// context holds one state per runtime folder by value (a fresh run is their constructors), and the
// engine with its window and the 3D scene; Engine() and Scene3D() are views of its slots. The
// folders below the application layer reach their state through their own accessors, which BeginRun
// points at the context's and EndRun points away again. What lasts as long as the process stays in
// one place per folder: here AppProcessState (app_state.h).
#pragma once

#include <memory>

#include "runtime/app/app_state.h"
#include "runtime/app/engine.h"
#include "runtime/app/scene3d.h"
#include "runtime/audio/sound_engine.h"
#include "runtime/base/base_state.h"
#include "runtime/files/files_state.h"
#include "runtime/input/input_state.h"
#include "runtime/net/net_state.h"
#include "runtime/values/values_state.h"

namespace kvn {

// Members go in the reverse order of their declaration: the scene and the engine (which hands the
// graphics state back) before the states, the network object (in net) first of all.
struct RuntimeContext {
  AppState app;
  BaseState base;
  ValuesState values;
  FilesState files;
  InputState input;
  SoundEngine sound;
  GraphicsState graphics;  // registered by the engine for its life
  std::unique_ptr<OpenGLDovizide> engine;
  std::unique_ptr<Dovizide3D> scene;
  NetState net;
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
