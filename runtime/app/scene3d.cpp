// The 3D scene singleton.
#include "runtime/app/scene3d.h"

namespace kvn {

Dovizide3D* Scene3D = nullptr;

}  // namespace kvn
