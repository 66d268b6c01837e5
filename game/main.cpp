// Zorvik's process entry: hands the game's settings, main program and script table to the runtime.
#include "game/program.h"

int main(int argc, char** argv) { return kvn::ProgramEntry(argc, argv, zorvik::Program()); }
