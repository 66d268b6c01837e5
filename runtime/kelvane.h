// The whole runtime for a program built on it: every front door, one include line that is the same
// in this tree and in an installed Kelvane (include/kelvane/runtime/kelvane.h, with include/kelvane
// on the include path).
#pragma once

#include "runtime/app/app.h"
#include "runtime/audio/audio.h"
#include "runtime/base/base.h"
#include "runtime/files/files.h"
#include "runtime/gfx/gfx.h"
#include "runtime/image/image.h"
#include "runtime/input/input.h"
#include "runtime/net/net.h"
#include "runtime/pathfind/pathfind.h"
#include "runtime/values/values.h"
