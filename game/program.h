// Zorvik as the runtime sees it: the settings function, the main program body (media, hiscore
// tables, the play field built from the map image, the screen loop) and the script-function table.
#pragma once

#include "runtime/app/app.h"

namespace zorvik {

void SetProjectSettings();
double MainProgram();
const kvn::ProgramDefinition& Program();

// Start-up up to the screen loop: everything the main program does before its first title frame.
void StartUp();

}  // namespace zorvik
