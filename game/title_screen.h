// The title screen (TitleScreen): credits, the local and online hiscore tables, the rules and the
// key legend; key 5 switches sound, key 1 starts a game.
#pragma once

namespace zorvik {

double TitleScreen();

// One title frame's keys (1 and 5) and its picture.
void TitleKeys();
void PaintTitle();

}  // namespace zorvik
