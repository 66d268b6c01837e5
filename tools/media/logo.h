// The maker's logo screen "briskwell.png": 640 by 480, shown 1:1 while the game starts. Rows
// 440 to 480 stay one calm colour, since the start-up message is printed there.
#pragma once

#include "tools/media/canvas.h"

namespace mediagen {

constexpr int kLogoCalmTop = 420;  // from this row down the picture is one flat colour

Surface DrawLogo();

}  // namespace mediagen
