// The runtime log "ErrorLog.txt" in the temporary folder: fresh at each start, and opened,
// appended to and closed for every line so that it survives a crash. WriteLog is in the base front door
// (base.h); starting the log afresh is start-up's.
#pragma once

#include "runtime/base/base.h"

namespace kvn {

// Deletes the previous log so that the next line starts a fresh file. Anything else holding the name
// (a directory, a link) is left alone: that is said on standard error and the log goes to a new file
// "ErrorLog.txt.XXXXXX" beside it.
void ResetLog();

}  // namespace kvn
