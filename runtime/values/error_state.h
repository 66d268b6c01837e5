// The error state, the program end and the data lists are declared in the values front door
// (values.h); what only the runtime asks of them is here.
#pragma once

#include "runtime/values/values.h"

namespace kvn {

// Whether EndProgram has started.
bool EndInProgress();

}  // namespace kvn
