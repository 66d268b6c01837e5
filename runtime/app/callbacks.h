// Script functions called by name, the reserved callbacks ("KVN_ON_QUIT", "KVN_ON_PAUSE",
// "KVN_ON_RESUME", "KVN_WIN32_MSG") and the pause state that window activation drives.
#pragma once

#include <cstdint>

#include "runtime/app/app.h"

namespace kvn {

void SetScriptFunctionTable(const ScriptFunctionEntry* table);

extern int32_t paused;
extern int32_t autoPause;

// A fresh run: not paused, focus changes pause.
void ResetPauseState();

}  // namespace kvn
