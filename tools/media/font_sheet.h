// The game's bitmap font: 256 by 128, 16 by 16 pixel cells, code c at row c / 16 and column
// c mod 16, white glyphs on transparent pixels for the printable ASCII characters.
#pragma once

#include "tools/media/canvas.h"

namespace mediagen {

Surface DrawFontSheet();

}  // namespace mediagen
