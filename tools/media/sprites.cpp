// Vector drawings of the dog, the penguin, the bone and the fish, and the program icon. Every walk
// frame is drawn from the phase of its step, so a row is one walk cycle; frame 0 is also the
// standing pose.
#include "tools/media/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mediagen {

namespace {

// Dog colours, handed to SetColour and the fill and stroke helpers. outline strokes every outlined
// part, and ink fills the eyes and nose; the penguin's eyes use it too, since Eye reads kDog.ink.
struct DogPalette {
  uint32_t outline, fur, furShade, cream, ear, collar, tag, ink, tongue, blush;
};
constexpr DogPalette kDog = {0x3b2314, 0xeba352, 0xc57e36, 0xfdebc8, 0x8d4f26,
                             0xdc3545, 0xffd23c, 0x1e1410, 0xf2788c, 0xf59a8a};

struct PenguinPalette {
  uint32_t outline, body, sheen, belly, bellyShade, beak, feet, ink, blush;
};
constexpr PenguinPalette kPenguin = {0x0b0d16, 0x2d3652, 0x6c7a9c, 0xffffff, 0xd5def0,
                                     0xffa31a, 0xff8c1a, 0x10121c, 0xff9fb0};

constexpr double kLine = 1.1;  // outline width in pixels at 1:1

// Starts a new sub-path so the circle is not joined by a line to a point already on the path, then
// fills it. The fill clears the path, so consecutive dots stay separate.
void Dot(cairo_t* cr, double x, double y, double r, uint32_t colour, double alpha = 1.0) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  SetColour(cr, colour, alpha);
  cairo_fill(cr);
}

// A pupil plus a white highlight up and to the right, both sized from r: with r = 1.6 the
// highlight has radius 0.672 and sits 0.56 right and 0.64 up.
void Eye(cairo_t* cr, double x, double y, double r) {
  Dot(cr, x, y, r, kDog.ink);
  Dot(cr, x + r * 0.35, y - r * 0.4, r * 0.42, 0xffffff);
}

void Leg(cairo_t* cr, double hipX, double hipY, double footX, double footY, uint32_t fur) {
  cairo_move_to(cr, hipX, hipY);
  cairo_line_to(cr, footX, footY);
  OutlinedStroke(cr, fur, kDog.outline, 3.0, kLine);
}

// A floppy ear hanging from (x, y), its tip swung by `swing` pixels.
void FloppyEar(cairo_t* cr, double x, double y, double side, double swing) {
  // side (1 or -1) mirrors the ear. Only the control points near the tip carry swing, so the root
  // at (x, y) stays fixed while the tip moves.
  cairo_move_to(cr, x, y);
  cairo_curve_to(cr, x + side * 4.5, y - 1, x + side * 4.5 + swing, y + 6, x + side * 2.5 + swing, y + 8.5);
  cairo_curve_to(cr, x + side * 0.5 + swing, y + 9.5, x - side * 1.5, y + 5, x, y);
  cairo_close_path(cr);
  FillAndOutline(cr, kDog.ear, kDog.outline, kLine);
}

// Right-facing dog. s is the stride (-1 to 1), bob lifts the body between strides.
void DogRight(cairo_t* cr, double s, double bob, double wag) {
  // Tail, raised and wagging.
  cairo_move_to(cr, 8, 18 + bob);
  // wag moves only the upper control point and the tip, so the root at (8, 18 + bob) stays on the
  // body.
  cairo_curve_to(cr, 5, 17 + bob, 3 + wag, 14 + bob, 3.5 + wag, 10 + bob);
  OutlinedStroke(cr, kDog.fur, kDog.outline, 2.6, kLine);
  Dot(cr, 3.5 + wag, 10 + bob, 1.4, kDog.cream);

  // Far legs first, in the shade colour; a trot moves diagonal pairs together.
  Leg(cr, 20, 22 + bob, 20 - 3 * s, 29, kDog.furShade);
  // The far front foot (20 - 3s) moves with the near hind foot (11 - 3s), and the far hind foot (9
  // + 3s) moves with the near front foot (22 + 3s). At s = 1 the feet land at 17, 8, 12 and 25.
  Leg(cr, 9, 22 + bob, 9 + 3 * s, 29, kDog.furShade);

  EllipsePath(cr, 15, 20 + bob, 9.5, 6);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  EllipsePath(cr, 20.5, 22.5 + bob, 3.5, 3);
  SetColour(cr, kDog.cream);
  cairo_fill(cr);

  // The near legs go over the body. Foot y stays at 29 whatever bob is, so only the body rises.
  Leg(cr, 22, 22 + bob, 22 + 3 * s, 29, kDog.fur);
  Leg(cr, 11, 22 + bob, 11 - 3 * s, 29, kDog.fur);
  Dot(cr, 22 + 3 * s, 29.2, 1.5, kDog.cream);
  Dot(cr, 11 - 3 * s, 29.2, 1.5, kDog.cream);

  // Collar, then the head over it.
  cairo_move_to(cr, 18.5, 14 + bob);
  cairo_line_to(cr, 20.5, 19.5 + bob);
  OutlinedStroke(cr, kDog.collar, kDog.outline, 2.2, 0.7);

  const double hy = 11.5 + bob;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 23, hy, 6.8, 0, 2 * M_PI);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  EllipsePath(cr, 27, hy + 3, 3.8, 2.9);
  FillAndOutline(cr, kDog.cream, kDog.outline, kLine);
  EllipsePath(cr, 29.6, hy + 1.6, 1.6, 1.3);
  SetColour(cr, kDog.ink);
  cairo_fill(cr);
  // Tongue out: a happy dog.
  EllipsePath(cr, 26.8, hy + 6.2, 1.3, 1.6);
  FillAndOutline(cr, kDog.tongue, kDog.outline, 0.7);
  Dot(cr, 23, hy + 2.3, 1.3, kDog.blush, 0.8);
  Eye(cr, 24.6, hy - 1.2, 1.6);
  // bob is -0.8 on bobbing frames, which gives a swing of +0.64: the ear tip moves 0.64 to the
  // right as the body lifts.
  FloppyEar(cr, 20.5, hy - 5.5, -1, -0.8 * bob);
  Dot(cr, 21, 21 + bob, 1.2, kDog.tag);
}

// Dog facing the viewer (walking down the screen).
void DogDown(cairo_t* cr, double s, double bob, double wag) {
  cairo_move_to(cr, 21, 21 + bob);
  cairo_curve_to(cr, 24, 20 + bob, 25 + wag, 17 + bob, 25 + wag, 14 + bob);
  OutlinedStroke(cr, kDog.fur, kDog.outline, 2.4, kLine);

  // At most one foot lifts at a time. s = 0.5 gives liftLeft 1.1 and liftRight 0, and a negative s
  // lifts the right foot instead.
  const double liftLeft = 2.2 * std::max(0.0, s);
  const double liftRight = 2.2 * std::max(0.0, -s);
  EllipsePath(cr, 16, 23 + bob, 8, 6.2);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  EllipsePath(cr, 16, 23.5 + bob, 4.2, 4.5);
  SetColour(cr, kDog.cream);
  cairo_fill(cr);
  Leg(cr, 12, 25 + bob, 12, 29 - liftLeft, kDog.fur);
  Leg(cr, 20, 25 + bob, 20, 29 - liftRight, kDog.fur);
  Dot(cr, 12, 29.3 - liftLeft, 1.6, kDog.cream);
  Dot(cr, 20, 29.3 - liftRight, 1.6, kDog.cream);

  cairo_move_to(cr, 10.5, 18.5 + bob);
  cairo_curve_to(cr, 13, 20.5 + bob, 19, 20.5 + bob, 21.5, 18.5 + bob);
  OutlinedStroke(cr, kDog.collar, kDog.outline, 2.2, 0.7);
  Dot(cr, 16, 21 + bob, 1.3, kDog.tag);

  const double hy = 11 + bob;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 16, hy, 8.2, 0, 2 * M_PI);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  EllipsePath(cr, 16, hy + 4.2, 4.6, 3.3);
  SetColour(cr, kDog.cream);
  cairo_fill(cr);
  EllipsePath(cr, 16, hy + 6.6, 1.5, 1.5);
  FillAndOutline(cr, kDog.tongue, kDog.outline, 0.7);
  EllipsePath(cr, 16, hy + 2.8, 2.2, 1.6);
  SetColour(cr, kDog.ink);
  cairo_fill(cr);
  Dot(cr, 15.3, hy + 2.3, 0.6, 0xffffff, 0.9);
  Dot(cr, 10.4, hy + 3.4, 1.4, kDog.blush, 0.8);
  Dot(cr, 21.6, hy + 3.4, 1.4, kDog.blush, 0.8);
  Eye(cr, 12.5, hy - 0.5, 2.0);
  Eye(cr, 19.5, hy - 0.5, 2.0);
  // side mirrors the two ears and their swings have opposite signs, so on bobbing frames (bob
  // -0.8) both tips move 0.56 towards the middle.
  FloppyEar(cr, 9.5, hy - 6, -1, -0.7 * bob);
  FloppyEar(cr, 22.5, hy - 6, 1, 0.7 * bob);
}

// Dog seen from behind (walking up the screen).
void DogUp(cairo_t* cr, double s, double bob, double wag) {
  // The lift rule is the same as in DogDown, but both legs are drawn first in the shade colour, so
  // the body then hides their tops.
  const double liftLeft = 2.2 * std::max(0.0, s);
  const double liftRight = 2.2 * std::max(0.0, -s);
  Leg(cr, 12, 25 + bob, 12, 29 - liftLeft, kDog.furShade);
  Leg(cr, 20, 25 + bob, 20, 29 - liftRight, kDog.furShade);
  EllipsePath(cr, 16, 22 + bob, 8, 6.8);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  // Tail raised from the rump, wagging from side to side.
  cairo_move_to(cr, 16, 27 + bob);
  // The wag is scaled by 1, 2 and 2.5 along the curve, so the tip swings furthest while the root
  // at (16, 27 + bob) stays put.
  cairo_curve_to(cr, 16 + wag, 25 + bob, 19 + wag * 2, 24 + bob, 20 + wag * 2.5, 20.5 + bob);
  OutlinedStroke(cr, kDog.fur, kDog.outline, 2.6, kLine);
  Dot(cr, 20 + wag * 2.5, 20.5 + bob, 1.4, kDog.cream);

  cairo_move_to(cr, 10, 17 + bob);
  cairo_curve_to(cr, 13, 19 + bob, 19, 19 + bob, 22, 17 + bob);
  OutlinedStroke(cr, kDog.collar, kDog.outline, 2.2, 0.7);

  const double hy = 10.5 + bob;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 16, hy, 8, 0, 2 * M_PI);
  FillAndOutline(cr, kDog.fur, kDog.outline, kLine);
  EllipsePath(cr, 16, hy - 2, 3, 3.5);
  SetColour(cr, kDog.furShade, 0.6);
  cairo_fill(cr);
  FloppyEar(cr, 9.5, hy - 5.5, -1, -0.7 * bob);
  FloppyEar(cr, 22.5, hy - 5.5, 1, 0.7 * bob);
}

// The feet are drawn before the body and outside Waddle's rotation, so they stay level while the
// body leans. The lift rule matches the dog's, reaching 1.8 pixels at full stride.
void PenguinFeet(cairo_t* cr, double leftX, double rightX, double s) {
  const double liftLeft = 1.8 * std::max(0.0, s);
  const double liftRight = 1.8 * std::max(0.0, -s);
  EllipsePath(cr, leftX, 29.6 - liftLeft, 3, 1.5);
  FillAndOutline(cr, kPenguin.feet, kPenguin.outline, kLine);
  EllipsePath(cr, rightX, 29.6 - liftRight, 3, 1.5);
  FillAndOutline(cr, kPenguin.feet, kPenguin.outline, kLine);
}

// The path is built under a rotation about (x, y), and the transform is restored before filling.
// Cairo keeps the path as it was built, so the flipper stays rotated while its outline width is
// taken unrotated.
void Flipper(cairo_t* cr, double x, double y, double angle, double side) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, side * 3.5, 1, side * 4, 6, side * 2, 9.5);
  cairo_curve_to(cr, side * 0.5, 7, -side * 0.5, 3, 0, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
  FillAndOutline(cr, kPenguin.body, kPenguin.outline, kLine);
}

// The body leans from side to side about the feet: a penguin's waddle.
void Waddle(cairo_t* cr, double s) {
  // Rotates by 0.11 s radians about (16, 29), the ground between the feet. It changes the current
  // transform, so callers wrap it in cairo_save and cairo_restore.
  cairo_translate(cr, 16, 29);
  cairo_rotate(cr, 0.11 * s);
  cairo_translate(cr, -16, -29);
}

void PenguinRight(cairo_t* cr, double s) {
  PenguinFeet(cr, 14, 19.5, s);
  cairo_save(cr);
  Waddle(cr, s);
  EllipsePath(cr, 16, 18, 8, 11);
  FillAndOutline(cr, kPenguin.body, kPenguin.outline, kLine);
  EllipsePath(cr, 13, 12, 3, 4);
  SetColour(cr, kPenguin.sheen, 0.5);
  cairo_fill(cr);
  EllipsePath(cr, 19.3, 20.5, 4.3, 7.6);
  SetColour(cr, kPenguin.belly);
  cairo_fill(cr);
  Dot(cr, 20.5, 11, 2.4, kPenguin.belly);
  Eye(cr, 21.3, 11, 1.25);
  cairo_move_to(cr, 22.5, 12);
  cairo_line_to(cr, 29, 14);
  cairo_line_to(cr, 22.5, 15.5);
  cairo_close_path(cr);
  FillAndOutline(cr, kPenguin.beak, kPenguin.outline, kLine * 0.9);
  Dot(cr, 21.5, 16.6, 1.2, kPenguin.blush, 0.9);
  Flipper(cr, 14.5, 16, -0.35 * s, -1);
  cairo_restore(cr);
}

void PenguinDown(cairo_t* cr, double s) {
  PenguinFeet(cr, 12.5, 19.5, s);
  cairo_save(cr);
  Waddle(cr, s);
  // The flippers go before the body so it hides their roots. They rest splayed 0.25 radians each
  // way, and s turns both of them the same way.
  Flipper(cr, 8.5, 15, 0.25 + 0.25 * s, -1);
  Flipper(cr, 23.5, 15, -0.25 + 0.25 * s, 1);
  EllipsePath(cr, 16, 18, 9, 11);
  FillAndOutline(cr, kPenguin.body, kPenguin.outline, kLine);
  // White face and belly: two cheeks joined to the belly, like a heart.
  EllipsePath(cr, 16, 21, 6.3, 7.5);
  // This first Dot's fill also fills the belly ellipse that is still on the path, in the same
  // colour, so the three shapes make one white patch.
  Dot(cr, 13, 12.5, 3.5, kPenguin.belly);
  Dot(cr, 19, 12.5, 3.5, kPenguin.belly);
  SetColour(cr, kPenguin.belly);
  cairo_fill(cr);
  EllipsePath(cr, 16, 26, 5, 2.5);
  SetColour(cr, kPenguin.bellyShade);
  cairo_fill(cr);
  Eye(cr, 13.3, 12, 1.5);
  Eye(cr, 18.7, 12, 1.5);
  cairo_move_to(cr, 13.8, 14.5);
  cairo_line_to(cr, 18.2, 14.5);
  cairo_line_to(cr, 16, 18);
  cairo_close_path(cr);
  FillAndOutline(cr, kPenguin.beak, kPenguin.outline, kLine * 0.9);
  Dot(cr, 11, 15.6, 1.3, kPenguin.blush, 0.9);
  Dot(cr, 21, 15.6, 1.3, kPenguin.blush, 0.9);
  cairo_restore(cr);
}

void PenguinUp(cairo_t* cr, double s) {
  PenguinFeet(cr, 12.5, 19.5, s);
  cairo_save(cr);
  Waddle(cr, s);
  Flipper(cr, 8.5, 15, 0.25 - 0.25 * s, -1);
  Flipper(cr, 23.5, 15, -0.25 - 0.25 * s, 1);
  EllipsePath(cr, 16, 18, 9, 11);
  FillAndOutline(cr, kPenguin.body, kPenguin.outline, kLine);
  EllipsePath(cr, 13.5, 11, 3.2, 4.2);
  SetColour(cr, kPenguin.sheen, 0.55);
  cairo_fill(cr);
  // A little tail at the bottom of the back.
  cairo_move_to(cr, 13.5, 27.5);
  cairo_line_to(cr, 16, 30.5);
  cairo_line_to(cr, 18.5, 27.5);
  cairo_close_path(cr);
  FillAndOutline(cr, kPenguin.body, kPenguin.outline, kLine);
  cairo_restore(cr);
}

}  // namespace

Surface DrawDogSheet() {
  Surface surface = NewSurface(32 * kDogFrames, 96);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  // The order of this array sets the sheet's row order: right, down, up. Each function gets
  // stride, bob and wag.
  void (*const rows[])(cairo_t*, double, double, double) = {DogRight, DogDown, DogUp};
  for (int row = 0; row < 3; ++row) {
    for (int f = 0; f < kDogFrames; ++f) {
      // Each row holds one walk cycle. With 6 frames, f = 0 to 5 gives strides 0, 0.87, 0.87, 0,
      // -0.87, -0.87, so frame 0 is also the standing pose.
      const double phase = 2 * M_PI * f / kDogFrames;
      const double stride = std::sin(phase);
      // Highest while the legs pass under the body, lowest at full stride.
      const double bob = f % 3 == 0 ? -0.8 : 0.0;
      // Runs at twice the walk frequency, giving two wags per cycle; frame 1 gives 1.6 sin 120°,
      // about 1.39.
      const double wag = 1.6 * std::sin(2 * phase);
      cairo_save(cr);
      // Each frame draws in its own 32 by 32 cell and is clipped to it, so strokes that spill past
      // the edge cannot reach a neighbour. cairo_restore undoes both the translation and the clip.
      cairo_translate(cr, 32 * f, 32 * row);
      cairo_rectangle(cr, 0, 0, 32, 32);
      cairo_clip(cr);
      rows[row](cr, stride, bob, wag);
      cairo_restore(cr);
    }
  }
  return surface;
}

Surface DrawPenguinSheet() {
  Surface surface = NewSurface(32 * kPenguinFrames, 96);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  void (*const rows[])(cairo_t*, double) = {PenguinRight, PenguinDown, PenguinUp};
  for (int row = 0; row < 3; ++row) {
    for (int f = 0; f < kPenguinFrames; ++f) {
      cairo_save(cr);
      cairo_translate(cr, 32 * f, 32 * row);
      cairo_rectangle(cr, 0, 0, 32, 32);
      cairo_clip(cr);
      // With 4 frames the stride runs 0, 1, 0, -1.
      rows[row](cr, std::sin(2 * M_PI * f / kPenguinFrames));
      cairo_restore(cr);
    }
  }
  return surface;
}

Surface DrawBone() {
  Surface surface = NewSurface(16, 16);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  constexpr uint32_t kOutline = 0x4a3826, kBone = 0xfff4dc, kShade = 0xdcc8a4;
  // Knobs at both ends of a diagonal shaft, outline pass first, then the fill pass.
  const double knobs[4][2] = {{2.9, 10.6}, {5.4, 13.1}, {10.6, 2.9}, {13.1, 5.4}};
  // The outline pass draws the knobs 1 pixel larger in radius and the shaft 2 pixels wider, so
  // after the bone-coloured pass a 1-pixel border is left. Radii go 3.3 then 2.3, and widths go
  // 5.4 then 3.4.
  for (int pass = 0; pass < 2; ++pass) {
    const double grow = pass == 0 ? 1.0 : 0.0;
    SetColour(cr, pass == 0 ? kOutline : kBone);
    for (const auto& knob : knobs) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, knob[0], knob[1], 2.3 + grow, 0, 2 * M_PI);
    }
    cairo_fill(cr);
    cairo_move_to(cr, 4.2, 11.8);
    cairo_line_to(cr, 11.8, 4.2);
    cairo_set_line_width(cr, 3.4 + 2 * grow);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, 5.6, 11.6);
  cairo_line_to(cr, 11.6, 5.6);
  SetColour(cr, kShade);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  return surface;
}

Surface DrawFish() {
  Surface surface = NewSurface(16, 16);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  constexpr uint32_t kOutline = 0x12345a, kBack = 0x2f86d0, kBelly = 0xbfeaff, kFin = 0x1f66a8;
  // Tail on the left, head to the right.
  cairo_move_to(cr, 5, 8);
  cairo_line_to(cr, 1, 4);
  cairo_line_to(cr, 2.2, 8);
  cairo_line_to(cr, 1, 12);
  cairo_close_path(cr);
  FillAndOutline(cr, kFin, kOutline, 1.0);
  EllipsePath(cr, 9, 8, 6, 4.2);
  FillAndOutline(cr, kBack, kOutline, 1.0);
  // The belly is clipped to an ellipse slightly inside the body, so the outline stays visible;
  // save and restore remove the clip again.
  cairo_save(cr);
  EllipsePath(cr, 9, 8, 5.4, 3.7);
  cairo_clip(cr);
  EllipsePath(cr, 9.5, 11, 5.5, 3.2);
  SetColour(cr, kBelly);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_move_to(cr, 8, 4.2);
  cairo_line_to(cr, 10, 2.6);
  cairo_line_to(cr, 11, 4.4);
  SetColour(cr, kFin);
  cairo_fill(cr);
  Dot(cr, 12, 7, 1.1, 0x0c1a2a);
  Dot(cr, 12.3, 6.6, 0.4, 0xffffff);
  return surface;
}

Surface DrawIcon(int size) {
  Surface surface = NewSurface(size, size);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  // The dog's standing front view on a rounded tile of the maze's wall blue, drawn as vectors at
  // every size so that small icons stay as crisp as large ones.
  cairo_scale(cr, size / 32.0, size / 32.0);
  const double r = 6;
  cairo_new_sub_path(cr);
  // Four quarter arcs run clockwise from the top right. Cairo joins each arc to the one before
  // with a straight edge, which makes a rounded square.
  cairo_arc(cr, 32 - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, 32 - r, 32 - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, 32 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 32);
  AddColourStop(sky, 0, 0x5a88e0);
  AddColourStop(sky, 1, 0x1d3f8c);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  // Zero stride, bob and wag give the standing front view.
  DogDown(cr, 0, 0, 0);
  return surface;
}

}  // namespace mediagen
