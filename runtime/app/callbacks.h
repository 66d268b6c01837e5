// Script functions called by name, the reserved callbacks ("KVN_ON_QUIT", "KVN_ON_PAUSE",
// "KVN_ON_RESUME", "KVN_WIN32_MSG") and the pause state that window activation drives. What a program
// calls is in the application front door (app.h).
#pragma once

#include <cstdint>

#include "runtime/app/app.h"

namespace kvn {

void SetScriptFunctionTable(const ScriptFunctionEntry* table);

// The pause state of the run: paused (1) or not, and whether focus changes pause (1) or not.
int32_t& paused();
int32_t& autoPause();

}  // namespace kvn
