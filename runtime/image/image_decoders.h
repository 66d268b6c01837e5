// The BMP, PNG and JPEG decoders: declared in the image front door (image.h), which this header stands
// for inside the runtime.
#pragma once

#include "runtime/image/image.h"
