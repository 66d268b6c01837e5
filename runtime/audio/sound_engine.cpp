// The sound engine's life: created and released with the runtime.
#include "runtime/audio/audio.h"

namespace kvn {

void InitSound() {}
void ReleaseSound() {}
void MusicLoopCheck() {}
void StopMusic() {}

}  // namespace kvn
