/// The 2D graphics: sprites in a table of numbered slots loaded from image files, drawing of sprites,
/// polygons and primitives, bitmap fonts and text, backdrops, off-screen surfaces and pixel reading,
/// and the 2D render state a program sets for the frame. Numbers are truncated toward zero; colours
/// are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Sprites ------------------------------------------------------------------------------------

void LoadSprite(const RtString& file, double sprite);
void LoadSpriteFrames(const RtString& file, double sprite, double frameWidth, double frameHeight);
void LoadNormalMapSprite(const RtString& file, double sprite);
void SetColourKey(double colour);
void QuerySpriteSize(double sprite, int32_t* width, int32_t* height);
void QuerySpriteSize(double sprite, double* width, double* height);
void SetSpriteAnimSize(double sprite, double frameWidth, double frameHeight);
uint32_t GetSpriteTexture(double sprite);
int32_t GetFreeSprite();
// Each element one pixel 0xAABBGGRR, rows from the top.
bool SpriteFromArray(const RtArray<int32_t>& pixels, double sprite, double width, double height);
void SpriteToArray(RtArray<int32_t>& pixels, double sprite);
bool LoadImageToArray(const RtString& file, int32_t* width, int32_t* height, RtArray<int32_t>& pixels);
void ReleaseSprite(int32_t slot);

// ---- Drawing ------------------------------------------------------------------------------------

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

// ---- Polygons -----------------------------------------------------------------------------------

// mode 0 triangle fan, 1 separate triangles, 2 triangle strip; others draw nothing. sprite -1:
// untextured.
void BeginPolygon(double sprite, double mode);
// (x, y) on the screen; with a sprite, (s, t) are pixels of its image from its top-left corner.
void AddPolygonVertex(double x, double y, double s, double t, double colour);
// Repeats the last vertex (and the next one) so that a new strip starts inside the same batch.
void NewPolygonStrip();
// Draws the batch (through the draw queue); it stays until the next BeginPolygon.
void EndPolygon();

// ---- Render state and viewport ------------------------------------------------------------------
// What a program sets lasts until the end of the frame: every presented frame restores the default.

// a != 0: blending on (a > 0 additive, a < 0 translucent); a = 0: off. The global alpha is |a|
// limited to 1, or 1 for a = 0.
void SetAlphaMode(double a);
// threshold >= 1 switches the alpha test off; a smaller one passes fragments whose alpha is greater.
void SetAlphaTest(double threshold);
void SetLinearFiltering(double on);
// The viewport and its projection; a width or height below 1 means the whole render target.
void SetViewport(double x, double y, double width, double height);
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GetViewport(double* x, double* y, double* width, double* height);
// orientation := n limited to 0 to 3, then the whole screen as viewport.
void SetScreenRotation(double n);
int32_t GetScreenRotation();
// The size of the current render target: the active surface's sprite, else the screen (width and
// height exchanged for the quarter turns).
void QueryScreenSize(int32_t* width, int32_t* height);
void QueryScreenSize(double* width, double* height);

// ---- Fonts and text -----------------------------------------------------------------------------

// Loads the font image into the slot and makes it current. A file that cannot be found or decoded
// leaves the built-in font in the slot, selected, with error code 3; a slot outside 0 to 31 sets 7.
void LoadFont(const RtString& file, double slot);
void SelectFont(double slot);
// Prints with the current font, top-left corner at (ceil(x), ceil(y)); kerning != 0 advances by
// each glyph's measured width instead of the cell width.
void PrintText(const RtString& text, double x, double y, double kerning);
int32_t TextWidth(const RtString& text, double kerning);
void QueryFontSize(int32_t* cellWidth, int32_t* cellHeight);
void QueryFontSize(double* cellWidth, double* cellHeight);
// The highest slot from 31 down that holds no font, or -1.
int32_t GetFreeFont();
int32_t CurrentFont();

// ---- Backdrops and the clear colour -------------------------------------------------------------

void ReleaseBackdrop(int32_t n);
// Backdrop 0 from a script's file name, drawn at once; a file that cannot be had sets the error,
// releases it and clears to black.
void LoadBackground(const RtString& file);
// Releases backdrop 0; -1 then turns the per-frame clearing off, any other 0x00BBGGRR colour turns
// it on and clears the colour buffer at once.
void SetClearColour(double colour);

// ---- Off-screen surfaces and pixel reading ------------------------------------------------------

// Surface n (0 to 31) draws into the sprite, which gets a w × h picture of transparent black in a
// power-of-two texture. Without the extension (or when the surface cannot be made) the problem is
// logged and the surface stays unusable: drawing then keeps going to the screen.
void CreateOffscreen(double surface, double sprite, double width, double height);
// n >= 0: drawing goes into surface n; n < 0: back to the screen.
void UseOffscreen(double surface);
// The 0x00BBGGRR colour of a pixel of the current render target.
int32_t ReadPixel(double x, double y);
// Copies the w × h region at (x, y) of the current render target into the sprite; w or h 0
// empties the sprite.
bool CopyScreenToSprite(double sprite, double x, double y, double width, double height);
// Covers the screen with square tiles of backdrop n (0 to 7).
void GrabBackdrop(int32_t n);
void ScreenToBackdrop();
// Error code 3 when the sprite is empty or the file cannot be written.
bool WriteSpriteFile(const RtString& file, double sprite);
bool WriteScreenFile(const RtString& file);

}  // namespace kvn
