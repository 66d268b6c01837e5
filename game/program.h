// Zorvik as the runtime sees it: the settings function, the main program body (media, hiscore
// tables, the play field built from the map image, the screen loop) and the script-function table.
#pragma once

#include "runtime/app/entry.h"

namespace zorvik {

void SetProjectSettings();
double MainProgram();
const kvn::ProgramDefinition& Program();

// Start-up up to the screen loop: everything the main program does before its first title frame.
void StartUp();
// Reads the map image (drawn unscaled at the top-left of the back buffer) into TileMap: pure red
// floor, pure green and pure blue the two walls, any other colour floor.
void ReadTileMap();
// Draws the play field picture from TileMap and the tile sheet into sprite 0.
void DrawPlayField();
// One pass of the screen loop: the screen function GameState selects.
void RunScreen();

}  // namespace zorvik
