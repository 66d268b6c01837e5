// The play screen (MainGame): one iteration per frame while GameState is 2. Each step of a frame
// is its own function, in the order PlayFrame runs them, so that a frame can be taken apart.
#pragma once

namespace zorvik {

// 1 when the rectangles (x, y, w, h) share a pixel; a width or height of 0 covers one column or
// row, a negative one the columns (rows) x + w + 1 to x. Arguments are truncated to integers.
double BoxesOverlap(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);

double MainGame();

// One frame of MainGame.
void PlayFrame();

// The frame's steps.
void HandleQuitPauseAndSoundKeys();  // key 1, key 0, key 5
void ReadMoveKeys();                 // the five key states
void QueueDirection();
void DropFish();
void DogContacts();  // bones, the fish bonus, penguins
void MoveDog();
void MovePenguins();
void PaintLevelComplete();

}  // namespace zorvik
