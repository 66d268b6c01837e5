// The play screen's picture (RenderGame): play field, penguins, bones, fish, score, lives and the
// dog, one polygon batch per quad; and the quad helpers every screen of the game draws with.
#pragma once

namespace zorvik {

// One textured quad: screen rectangle (x0, y0)-(x1, y1) and texture rectangle (s0, t0)-(s1, t1),
// corners given top-left, bottom-left, bottom-right, top-right; a mirrored frame has s0 > s1.
void TexturedQuad(double sprite, double x0, double y0, double x1, double y1, double s0, double t0, double s1, double t1,
                  double colour);
// A quad on sprite 255 in one colour, texture position (1, 1) at every corner.
void ColourQuad(double x0, double y0, double x1, double y1, double colour);
// The same quad half-transparent (alpha mode -0.5), the alpha mode back to 0 afterwards.
void HalfTransparentQuad(double x0, double y0, double x1, double y1, double colour);
// The half-transparent red band across the middle of the screen, under the banners.
void RedBand();

// Paints one frame of the play screen into the back buffer; does not present it.
double RenderGame();

}  // namespace zorvik
