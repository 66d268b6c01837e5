// The maze: the 20 by 15 map image whose pixel colours give the cells, and the tile sheet
// the play field is drawn from (blue wall, floor and green wall looks).
#pragma once

#include "tools/media/canvas.h"

namespace mediagen {

constexpr int kMapWidth = 20;
constexpr int kMapHeight = 15;

// 'B' a blue wall, 'G' a green wall, '.' floor; row y, column x.
extern const char* const kMazeRows[kMapHeight];

// One pixel a cell: pure red floor, pure green and pure blue walls.
Surface DrawMapImage();

// 64 by 64: blue wall (0,0)-(32,32), floor (0,32)-(32,64), green wall (32,32)-(64,64).
Surface DrawTileSheet();

}  // namespace mediagen
