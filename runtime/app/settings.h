// The title the window shows while active. The project settings, the command line and the
// application identifier are declared in the application front door (app.h).
#pragma once

#include "runtime/app/app.h"

namespace kvn {

RtString& WindowTitle();  // set at start-up to AppId()

}  // namespace kvn
