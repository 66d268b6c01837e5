// The 3D scene singleton.
#include "runtime/app/scene3d.h"

#include "runtime/app/runtime_context.h"

namespace kvn {

Dovizide3D* Scene3D() { return CurrentRun() != nullptr ? CurrentRun()->scene.get() : nullptr; }

}  // namespace kvn
