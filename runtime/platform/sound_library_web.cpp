// The sound library's messages in the browser: SDL plays through Web Audio, which writes nothing of
// its own, so there is nothing to route; the audio output's store gets SDL's own errors as elsewhere.
#include "runtime/platform/os_internal.h"

namespace kvn::platform {

void CatchSoundLibraryMessages() { Os().soundLibraryCaught = true; }

}  // namespace kvn::platform
