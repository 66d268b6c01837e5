// The end-handler slot: how a program end is finished. The values layer decides that the program ends
// (EndProgram); the layer that started the program decides what ending means (the runtime's orderly
// shutdown, or a test harness failing the running test), and installs it here.
#pragma once

namespace kvn {

// Must not return. The default, used until one is installed, says "exit" on standard output and ends
// the process with status 0.
using EndHandler = void (*)();

// Installs the handler; null restores the default.
void SetEndHandler(EndHandler handler);

// Runs the installed handler; should it return, the default finishes the end.
[[noreturn]] void RunEndHandler();

}  // namespace kvn
