// The pause screen that play opens on key 0 (PauseGame) and the game-over screen (GameOver) with
// its two-second banner and the way to the hiscore name entry.
#pragma once

namespace zorvik {

double PauseGame();
double GameOver();

// One pause frame's keys (1 quits to the title, 0 resumes, 5 switches sound) and its picture.
void PauseKeys();
void PaintPause();
// The "[5] SOUND" / "[0] PAUSE" / "[1] QUIT " legend at x 496, with the sound-off bar when sound is
// off; shared by the title and pause screens.
void PaintKeyLegend();
// The game-over banner drawn over whatever the back buffer holds.
void PaintGameOver();

}  // namespace zorvik
