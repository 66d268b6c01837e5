// Zorvik as the runtime sees it: the settings function, the main program body and the table of the
// game's script functions.
#pragma once

#include "runtime/app/entry.h"

namespace zorvik {

void SetProjectSettings();
double MainProgram();
const kvn::ProgramDefinition& Program();

}  // namespace zorvik
