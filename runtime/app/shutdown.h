// Orderly release of every runtime singleton at program end.
#pragma once

namespace kvn {

// Runs once per process (later calls do nothing): the quit callback, music, file channels, network,
// input, sound, engine, 3D scene, file locators and window, in that order, with its log lines.
void ShutdownRuntime();

}  // namespace kvn
