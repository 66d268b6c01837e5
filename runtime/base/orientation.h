// The screen orientation (0 to 3, quarter turns) shared by 2D drawing and input, and the mappings
// between raw window points and oriented screen points, and of directions such as joystick axes.
#pragma once

namespace kvn {

// Keeps orientation & 3, so that every stored value is one of the four turns.
void SetScreenOrientation(int orientation);
int ScreenOrientation();

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// A raw point (a, b) of a window of width × height pixels seen under the orientation:
// (a, b), (b, W − 1 − a), (W − 1 − a, H − 1 − b), (H − 1 − b, a) for orientations 0 to 3.
ScreenPoint OrientPoint(int a, int b, int width, int height, int orientation);
// The inverse: the raw window point that OrientPoint maps to (x, y).
ScreenPoint UnorientPoint(int x, int y, int width, int height, int orientation);

// The oriented screen's size: width and height exchanged for the quarter turns 1 and 3.
void OrientedSize(int width, int height, int orientation, int* orientedWidth, int* orientedHeight);

// A direction (x, y) rotated with the screen: (x, y), (−y, x), (−x, −y), (y, −x).
void OrientDirection(double* x, double* y, int orientation);

}  // namespace kvn
