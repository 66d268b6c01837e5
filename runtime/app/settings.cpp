// Storage of the project settings and of the runtime's static strings (created on first use,
// released at process exit).
#include "runtime/app/settings.h"

namespace kvn {

ProjectSettingsRecord ProjectSettings;

RtString& CommandLine() {
  static RtString text;
  return text;
}

RtString& AppId() {
  static RtString text;
  return text;
}

RtString& WindowTitle() {
  static RtString text;
  return text;
}

}  // namespace kvn
