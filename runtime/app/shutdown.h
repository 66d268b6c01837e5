// Orderly release of every runtime singleton at program end.
#pragma once

namespace kvn {

// Runs once a run (later calls do nothing until the next start-up; before the first start-up, once):
// the quit callback, then, when the engine exists, music, file channels and stores, network, input,
// sound, engine, 3D scene, file locators and window, in that order, with its log lines; the run's
// context goes with them.
void ShutdownRuntime();

// The runtime's end handler, installed by program entry before the settings function runs and again
// by start-up: in debug mode the end report ("-End On Line" and
// the error code, the error line - 1, the current line and the position tag) to the log, then
// ShutdownRuntime, "exit" on standard output and status 0.
[[noreturn]] void EndRuntimeProgram();

}  // namespace kvn
