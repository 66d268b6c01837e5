/// The 2D graphics: sprites in a table of numbered slots loaded from image files, drawing of sprites,
/// polygons and primitives, bitmap fonts and text, backdrops, off-screen surfaces and pixel reading,
/// and the 2D render state a program sets for the frame. Numbers are truncated toward zero; colours
/// are 0x00BBGGRR.
///
/// A font image (LoadFont: BMP or PNG) is a grid of 16 character cells across. An image wider than
/// tall holds the codes 0 to 127 in 8 rows, and the codes 128 to 255 print as the code less 128; a
/// square or taller image holds the codes 0 to 255 in 16 rows. A cell is the image's width / 16 wide
/// and its height / 8 (or / 16) high; code c is in row c / 16 and column c % 16 from the top left, so
/// the space, code 32, is the first cell of the third row. Text is printed byte by byte, one cell each
/// (no UTF-8), and a byte that prints as code 0 ends it. In an image without alpha (BMP, RGB PNG) the
/// pixels of the colour key (SetColourKey, black unless set) are transparent; an RGBA PNG uses its
/// own alpha. The rest are drawn in the image's own colours. With kerning, each character advances by
/// its inked columns and one pixel (none when the ink reaches the cell's right edge), an empty cell by
/// the whole cell, and the space as far as the 'j'. At start, font slot 0 holds the first of
/// "Media/smalfont.png", "Media/smalfont.bmp", "smalfont.png" and "smalfont.bmp" found beside the
/// program, else the built-in font of 8 × 8 cells (the codes 32 to 127), which also takes the place of
/// any font that cannot be loaded.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- Sprites ------------------------------------------------------------------------------------

/// Loads a BMP, PNG or JPEG file into the sprite with the colour key; LastError 3 when it cannot be found or decoded.
void LoadSprite(const RtString& file, double sprite);
/// LoadSprite with an animation frame size; LastError 3 on failure.
void LoadSpriteFrames(const RtString& file, double sprite, double frameWidth, double frameHeight);
/// Loads an image file into the sprite as the normal map of its blue heights; LastError 3 on failure.
void LoadNormalMapSprite(const RtString& file, double sprite);
/// Sets the 0x00BBGGRR colour that sprites and fonts loaded from now on make transparent.
void SetColourKey(double colour);
/// The sprite's picture width and height; 0 and 0 for an empty sprite or a number outside the table.
void QuerySpriteSize(double sprite, int32_t* width, int32_t* height);
/// QuerySpriteSize in numbers.
void QuerySpriteSize(double sprite, double* width, double* height);
/// Sets the animation frame size of a loaded sprite (limited to 0 to 32767); nothing for an empty sprite.
void SetSpriteAnimSize(double sprite, double frameWidth, double frameHeight);
/// The highest empty sprite number from 65503 down, or -1.
int32_t GetFreeSprite();
/// Makes the sprite a width × height picture from an array of 0xAABBGGRR pixels; false when the sizes do not fit.
bool SpriteFromArray(const RtArray<int32_t>& pixels, double sprite, double width, double height);
/// The sprite's picture as 0xAABBGGRR pixels, rows from the top; the array is left as it was for an empty sprite.
void SpriteToArray(RtArray<int32_t>& pixels, double sprite);
/// Decodes an image file into 0xAABBGGRR pixels and its sizes; false with LastError 3 when it cannot.
bool LoadImageToArray(const RtString& file, int32_t* width, int32_t* height, RtArray<int32_t>& pixels);
/// Empties the sprite table entry and gives back its textures; nothing for a number outside the table.
void ReleaseSprite(int32_t slot);

// ---- Drawing ------------------------------------------------------------------------------------
// A rectangle, line or pixel in the sprite colour key gets alpha 0.

/// Fills a rectangle with a 0x00BBGGRR colour.
void DrawRect(double x, double y, double width, double height, double colour);
/// Draws a line between two points in a 0x00BBGGRR colour.
void DrawLine(double x1, double y1, double x2, double y2, double colour);
/// Sets a pixel to a 0x00BBGGRR colour.
void SetPixel(double x, double y, double colour);
/// Draws the sprite at its own size with its top-left corner at (x, y); nothing for an empty sprite.
void DrawSprite(double sprite, double x, double y);
/// Draws the sprite stretched to width × height at (x, y).
void DrawSpriteStretched(double sprite, double x, double y, double width, double height);
/// Draws the sprite scaled by zoomX and zoomY at (x, y).
void DrawSpriteScaled(double sprite, double x, double y, double zoomX, double zoomY);
/// Draws the sprite turned by angle degrees counter-clockwise about its centre at (x, y).
void DrawSpriteRotated(double sprite, double x, double y, double angle);
// Positive angles (degrees) turn the picture counter-clockwise about the centre of its unscaled
// rectangle at (x, y).
/// Draws the sprite turned by angle degrees and scaled by zoom about its centre at (x, y).
void DrawSpriteRotatedScaled(double sprite, double x, double y, double angle, double zoom);
/// Draws animation frame n of the sprite at (x, y).
void DrawSpriteFrame(double sprite, double frame, double x, double y);
/// Draws animation frame n of the sprite stretched to width × height at (x, y).
void DrawSpriteFrameStretched(double sprite, double frame, double x, double y, double width, double height);
/// Draws animation frame n of the sprite turned and scaled about its centre at (x, y).
void DrawSpriteFrameRotatedScaled(double sprite, double frame, double x, double y, double angle, double zoom);
/// Draws backdrop n (0 to 7) opaque from the viewport's top-left corner; nothing for an empty one.
void DrawBackdrop(int32_t n);
/// Whether the two sprites, placed at those positions, share a pixel visible in both.
bool SpriteCollision(double spriteA, double xA, double yA, double spriteB, double xB, double yB);
/// Whether the two animation frames, placed at those positions, share a pixel visible in both.
bool FrameCollision(double spriteA, double frameA, double xA, double yA, double spriteB, double frameB, double xB,
                    double yB);

// ---- Polygons -----------------------------------------------------------------------------------

// mode 0 triangle fan, 1 separate triangles, 2 triangle strip; others draw nothing. sprite -1:
// untextured.
/// Starts a polygon batch of mode 0 fan, 1 triangles or 2 strip, textured with the sprite (-1 untextured).
void BeginPolygon(double sprite, double mode);
/// Adds a vertex at (x, y) with the sprite's pixel (s, t) and a 0x00BBGGRR colour to the batch.
void AddPolygonVertex(double x, double y, double s, double t, double colour);
/// Starts a new strip inside the same batch.
void NewPolygonStrip();
/// Draws the batch.
void EndPolygon();

// ---- Render state and viewport ------------------------------------------------------------------
// What a program sets lasts until the end of the frame: every presented frame restores the default.

// a != 0: blending on (a > 0 additive, a < 0 translucent); a = 0: off. The global alpha is |a|
// limited to 1, or 1 for a = 0.
/// Blending for the rest of the frame: a > 0 additive, a < 0 translucent, 0 off; |a| (at most 1) is the global alpha.
void SetAlphaMode(double a);
/// Draws only fragments whose alpha is above the threshold for the rest of the frame; 1 or more turns the test off.
void SetAlphaTest(double threshold);
/// Linear (on != 0) or nearest filtering of sprites for the rest of the frame.
void SetLinearFiltering(double on);
/// Sets the viewport and its projection; a width or height below 1 means the whole render target.
void SetViewport(double x, double y, double width, double height);
/// The viewport's position and size.
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
/// GetViewport in numbers.
void GetViewport(double* x, double* y, double* width, double* height);
/// Turns the screen by n (0 to 3) quarter turns and makes the whole screen the viewport.
void SetScreenRotation(double n);
/// The screen's quarter turns, 0 to 3.
int32_t GetScreenRotation();
// The size of the current render target: the active surface's sprite, else the screen (width and
// height exchanged for the quarter turns).
/// The size of the current render target: the active surface's sprite, else the screen as turned.
void QueryScreenSize(int32_t* width, int32_t* height);
/// QueryScreenSize in numbers.
void QueryScreenSize(double* width, double* height);

// ---- Fonts and text -----------------------------------------------------------------------------

// Loads the font image into the slot and makes it current. A file that cannot be found or decoded
// leaves the built-in font in the slot, selected, with error code 3; a slot outside 0 to 31 sets 7.
/// Loads a font image into slot 0 to 31 and selects it; LastError 3 (the built-in font stands in) or 7 (bad slot).
void LoadFont(const RtString& file, double slot);
/// Makes the font slot current; LastError 7 for a slot outside 0 to 31.
void SelectFont(double slot);
// Prints with the current font, top-left corner at (ceil(x), ceil(y)); kerning != 0 advances by
// each glyph's measured width instead of the cell width.
/// Prints the text with the current font at (ceil(x), ceil(y)); kerning != 0 uses each glyph's own width.
void PrintText(const RtString& text, double x, double y, double kerning);
/// The width in pixels PrintText would give the text.
int32_t TextWidth(const RtString& text, double kerning);
/// The current font's character cell width and height.
void QueryFontSize(int32_t* cellWidth, int32_t* cellHeight);
/// QueryFontSize in numbers.
void QueryFontSize(double* cellWidth, double* cellHeight);
/// The highest font slot from 31 down that holds no font, or -1.
int32_t GetFreeFont();
/// The current font slot.
int32_t CurrentFont();

// ---- Backdrops and the clear colour -------------------------------------------------------------

/// Empties backdrop n (0 to 7) and gives back its textures.
void ReleaseBackdrop(int32_t n);
// Backdrop 0 from a script's file name, drawn at once; a file that cannot be had sets the error,
// releases it and clears to black.
/// Loads an image file as backdrop 0 and draws it; LastError 3, backdrop released and black, when it cannot.
void LoadBackground(const RtString& file);
// Releases backdrop 0; -1 then turns the per-frame clearing off, any other 0x00BBGGRR colour turns
// it on and clears the colour buffer at once.
/// Releases backdrop 0 and clears each frame to the 0x00BBGGRR colour from now on; -1 stops the clearing.
void SetClearColour(double colour);

// ---- Off-screen surfaces and pixel reading ------------------------------------------------------

// Surface n (0 to 31) draws into the sprite, which gets a w × h picture of transparent black in a
// power-of-two texture. Without the extension (or when the surface cannot be made) the problem is
// logged and the surface stays unusable: drawing then keeps going to the screen.
/// Makes surface n (0 to 31) draw into the sprite, a width × height transparent picture; logged when it cannot.
void CreateOffscreen(double surface, double sprite, double width, double height);
/// Sends drawing to surface n, or back to the screen for n < 0.
void UseOffscreen(double surface);
/// The 0x00BBGGRR colour of a pixel of the current render target; 0 without a screen.
int32_t ReadPixel(double x, double y);
// Copies the w × h region at (x, y) of the current render target into the sprite; w or h 0
// empties the sprite.
/// Copies a region of the current render target into the sprite; false when it cannot.
bool CopyScreenToSprite(double sprite, double x, double y, double width, double height);
/// Copies the screen into backdrop n (0 to 7) as square tiles.
void GrabBackdrop(int32_t n);
/// Copies the screen into backdrop 0.
void ScreenToBackdrop();
/// Saves the sprite as a PNG, JPEG or BMP file by its name; false with LastError 3 when it cannot.
bool WriteSpriteFile(const RtString& file, double sprite);
/// Saves the screen as a PNG, JPEG or BMP file by its name; false with LastError 3 when it cannot.
bool WriteScreenFile(const RtString& file);

}  // namespace kvn
