// Drawing into the current render target: rectangles, lines and pixels, every sprite-quad variant,
// the tiled backdrop, and the pixel-exact collision tests of sprites and animation frames.
#pragma once

#include <cstdint>

namespace kvn {

// Colours are 0x00BBGGRR; a primitive in the sprite colour key gets alpha 0.
void DrawRect(double x, double y, double width, double height, double colour);
void DrawLine(double x1, double y1, double x2, double y2, double colour);
void SetPixel(double x, double y, double colour);

void DrawSprite(double sprite, double x, double y);
void DrawSpriteStretched(double sprite, double x, double y, double width, double height);
void DrawSpriteScaled(double sprite, double x, double y, double zoomX, double zoomY);
void DrawSpriteRotated(double sprite, double x, double y, double angle);
// Positive angles (degrees) turn the picture counter-clockwise about the centre of its unscaled
// rectangle at (x, y).
void DrawSpriteRotatedScaled(double sprite, double x, double y, double angle, double zoom);
void DrawSpriteFrame(double sprite, double frame, double x, double y);
void DrawSpriteFrameStretched(double sprite, double frame, double x, double y, double width, double height);
void DrawSpriteFrameRotatedScaled(double sprite, double frame, double x, double y, double angle, double zoom);

// Draws backdrop n (0 to 7) opaque from the viewport's top-left corner; nothing for an empty one.
void DrawBackdrop(int32_t n);

// Whether the two pictures, placed at those positions, share a pixel visible in both.
bool SpriteCollision(double spriteA, double xA, double yA, double spriteB, double xB, double yB);
bool FrameCollision(double spriteA, double frameA, double xA, double yA, double spriteB, double frameB, double xB,
                    double yB);

}  // namespace kvn
