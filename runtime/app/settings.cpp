// The project settings and the runtime's strings: the command line and the application identifier
// for the process, the window title for the run.
#include "runtime/app/settings.h"

#include "runtime/app/app_state.h"

namespace kvn {

ProjectSettingsRecord& ProjectSettings() { return AppProcess().projectSettings; }

RtString& CommandLine() { return AppProcess().commandLine; }

RtString& AppId() { return AppProcess().appId; }

RtString& WindowTitle() { return App().windowTitle; }

}  // namespace kvn
