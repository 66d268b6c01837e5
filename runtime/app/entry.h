// Program entry: what a program built on the runtime hands over (its settings function, its main
// program body and its table of script functions), start-up, and the run until EndProgram. ProgramEntry
// and what it takes are in the application front door (app.h).
#pragma once

#include <string>

#include "runtime/app/app.h"
#include "runtime/app/callbacks.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// The start-up sequence; showCommand 0 starts the window hidden. Returns 0.
int RuntimeStartup(int showCommand, const RtString& title);

// The folder of the running executable, with "/" separators and no trailing "/".
std::string ExecutableFolder();

}  // namespace kvn
