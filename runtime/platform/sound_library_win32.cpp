// The sound library's own messages on Windows: SDL's Windows audio drivers print nothing of their
// own, so there is nothing to catch.
#include "runtime/platform/os_internal.h"

namespace kvn::platform {

void CatchSoundLibraryMessages() {}

}  // namespace kvn::platform
