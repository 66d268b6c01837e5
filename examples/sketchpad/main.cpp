// Sketchpad: paint with the mouse on a canvas that is an off-screen surface. S saves it as PNG, JPEG
// and BMP and reads each file back to compare its pixels with the canvas; C clears it; a right click
// picks the colour under the pointer. The brush colour and size live in an INI file, and the last
// sketch comes back at the next start. The top line shows facts about the platform.
#include "runtime/app/app.h"
#include "runtime/base/base.h"
#include "runtime/files/files.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"

#include <algorithm>
#include <cstdlib>

namespace {

using kvn::RtString;

constexpr int kCanvasSprite = 1, kScratchSprite = 2, kThumbnailSprite = 3;  // thumbnails 3, 4, 5
constexpr int kCanvasX = 8, kCanvasY = 20, kCanvasW = 480, kCanvasH = 360;
constexpr double kPaper = 0xFFFFFF, kBackground = 0x403830, kHighlight = 0xFFFFFF, kGrey = 0x808080;
constexpr double kColours[6] = {0x202020, 0x2020E0, 0x20B020, 0xD04020, 0x20C0F0, 0xC040C0};  // 0x00BBGGRR
constexpr int kSizes[4] = {2, 4, 8, 16};
constexpr int kScanS = 31, kScanC = 46;

struct SavedFile {
  const char* name;
  const char* label;
};
constexpr SavedFile kFiles[3] = {{"sketch.png", "PNG"}, {"sketch.jpg", "JPEG"}, {"sketch.bmp", "BMP"}};

RtString Folder;  // where the settings and the sketches are kept, ending in "/"
double BrushColour = kColours[0];
int BrushSize = 4;
RtString ReadBack[3];  // what each saved file gave back
bool WasDrawing = false, WasClicking = false, SWasDown = false, CWasDown = false;
int32_t LastX = 0, LastY = 0;

// A square on the screen: the colour swatches, the brush sizes.
struct Box {
  int left, top, size;
  bool Holds(int32_t x, int32_t y) const { return x >= left && y >= top && x < left + size && y < top + size; }
};
Box Swatch(int i) { return {496 + i % 3 * 44, 20 + i / 3 * 44, 40}; }
Box SizeButton(int i) { return {496 + i * 33, 112, 30}; }

void ClearCanvas() {
  kvn::UseOffscreen(0);
  kvn::DrawRect(0, 0, kCanvasW, kCanvasH, kPaper);
  kvn::UseOffscreen(-1);
}

// Draws squares of the brush along the line from the last point to (x, y), in canvas pixels.
void Paint(int32_t x, int32_t y) {
  kvn::UseOffscreen(0);
  const int steps = std::max({std::abs(x - LastX), std::abs(y - LastY), 1});
  for (int i = 0; i <= steps; ++i) {
    const double px = LastX + (x - LastX) * i / steps, py = LastY + (y - LastY) * i / steps;
    kvn::DrawRect(px - BrushSize / 2, py - BrushSize / 2, BrushSize, BrushSize, BrushColour);
  }
  kvn::UseOffscreen(-1);
  LastX = x;
  LastY = y;
}

void KeepBrush() {
  kvn::PutSetting("brush", "colour", RtString(BrushColour));
  kvn::PutSetting("brush", "size", RtString(BrushSize));
}

// The saved files as the decoders read them, shown beside the canvas.
void LoadThumbnails() {
  for (int n = 0; n < 3; ++n) kvn::LoadSprite(Folder + kFiles[n].name, kThumbnailSprite + n);
}

// Saves the canvas in the three formats, then decodes each file and compares it with the canvas.
void SaveAndReadBack() {
  kvn::RtArray<int32_t> canvas, file;
  kvn::SpriteToArray(canvas, kCanvasSprite);
  for (int n = 0; n < 3; ++n) {
    const RtString path = Folder + kFiles[n].name;
    int32_t width = 0, height = 0;
    if (!kvn::WriteSpriteFile(path, kCanvasSprite) || !kvn::LoadImageToArray(path, &width, &height, file) ||
        file.count != canvas.count) {
      ReadBack[n] = RtString(kFiles[n].label) + " COULD NOT BE WRITTEN OR READ";
    } else {
      int32_t differing = 0, largest = 0;  // pixels that differ, and the largest difference of a channel
      for (int32_t i = 0; i < canvas.count; ++i) {
        int32_t difference = 0;
        for (int shift = 0; shift < 24; shift += 8)
          difference = std::max(difference, std::abs(((canvas(i) >> shift) & 0xFF) - ((file(i) >> shift) & 0xFF)));
        if (difference != 0) ++differing;
        largest = std::max(largest, difference);
      }
      ReadBack[n] = RtString(kFiles[n].label) + " " + width + "X" + height + ": " +
                    (differing == 0 ? RtString("EVERY PIXEL THE SAME")
                                    : RtString(differing) + " PIXELS DIFFER, BY AT MOST " + largest);
    }
    kvn::WriteLog((RtString("sketchpad: ") + ReadBack[n] + "\n").c_str());
  }
  LoadThumbnails();
}

void HandleInput() {
  int32_t x = 0, y = 0, button1 = 0, button2 = 0;
  kvn::ReadMouse(&x, &y, &button1, &button2);
  const int32_t cx = x - kCanvasX, cy = y - kCanvasY;
  const bool onCanvas = cx >= 0 && cy >= 0 && cx < kCanvasW && cy < kCanvasH;
  if (button1 != 0 && onCanvas) {
    if (!WasDrawing) {  // a stroke starts here
      LastX = cx;
      LastY = cy;
    }
    Paint(cx, cy);
  }
  WasDrawing = button1 != 0 && onCanvas;
  if (button1 != 0 && !WasClicking) {  // a click on a colour or a size
    for (int i = 0; i < 6; ++i) {
      if (Swatch(i).Holds(x, y)) {
        BrushColour = kColours[i];
        KeepBrush();
      }
    }
    for (int i = 0; i < 4; ++i) {
      if (SizeButton(i).Holds(x, y)) {
        BrushSize = kSizes[i];
        KeepBrush();
      }
    }
  }
  WasClicking = button1 != 0;
  if (button2 != 0 && onCanvas) {  // the colour under the pointer, read from the surface itself
    kvn::UseOffscreen(0);
    BrushColour = kvn::ReadPixel(cx, cy);
    kvn::UseOffscreen(-1);
    KeepBrush();
  }
  const bool sDown = kvn::KeyState(kScanS) != 0, cDown = kvn::KeyState(kScanC) != 0;
  if (sDown && !SWasDown) SaveAndReadBack();
  if (cDown && !CWasDown) ClearCanvas();
  SWasDown = sDown;
  CWasDown = cDown;
}

void DrawScreen() {
  kvn::PrintText(RtString("PLATFORM ") + kvn::PlatformQuery("") + "  DEVICE " + kvn::PlatformQuery("DEVICE") +
                     "  VERSION " + kvn::PlatformQuery("VERSION") + "  LOCALE " + kvn::PlatformQuery("LOCALE"),
                 8, 6, 0);
  kvn::DrawSprite(kCanvasSprite, kCanvasX, kCanvasY);
  for (int i = 0; i < 6; ++i) {
    const Box box = Swatch(i);
    if (kColours[i] == BrushColour) kvn::DrawRect(box.left - 2, box.top - 2, box.size + 4, box.size + 4, kHighlight);
    kvn::DrawRect(box.left, box.top, box.size, box.size, kColours[i]);
  }
  for (int i = 0; i < 4; ++i) {
    const Box box = SizeButton(i);
    const int middle = box.size / 2, size = kSizes[i];
    kvn::DrawRect(box.left, box.top, box.size, box.size, size == BrushSize ? kHighlight : kGrey);
    kvn::DrawRect(box.left + middle - size / 2, box.top + middle - size / 2, size, size, 0);
  }
  for (int n = 0; n < 3; ++n) {
    double width = 0, height = 0;
    kvn::QuerySpriteSize(kThumbnailSprite + n, &width, &height);
    if (width <= 0) continue;
    kvn::PrintText(kFiles[n].label, 504, 152 + n * 108, 0);
    kvn::DrawSpriteStretched(kThumbnailSprite + n, 504, 164 + n * 108, kCanvasW / 4, kCanvasH / 4);
  }
  kvn::PrintText("LEFT BUTTON PAINTS, RIGHT BUTTON PICKS A COLOUR", 8, 392, 0);
  kvn::PrintText("S SAVES PNG, JPEG AND BMP AND READS THEM BACK; C CLEARS", 8, 406, 0);
  kvn::PrintText(RtString("BRUSH ") + BrushSize + " PIXELS, COLOUR " + BrushColour, 8, 420, 0);
  for (int n = 0; n < 3; ++n) kvn::PrintText(ReadBack[n], 8, 438 + n * 14, 0);
}

void SetProjectSettings() {
  kvn::ProjectSettings().screenWidth = 640;
  kvn::ProjectSettings().screenHeight = 480;
  kvn::ProjectSettings().frameRate = 60;
  kvn::AppId() = "Kelvane_Sketchpad";
}

double MainProgram() {
  kvn::SetFrameLimit(30);
  kvn::SetClearColour(kBackground);
  const RtString appData = kvn::PlatformQuery("APPDATA");
  Folder = appData == "NO_DATA" ? RtString("") : appData + "/";

  kvn::OpenSettingsFile(Folder + "sketchpad.ini");
  BrushColour = kvn::ToNumber(kvn::GetSetting("brush", "colour", RtString(kColours[0])));
  BrushSize = std::clamp(kvn::ToInteger(kvn::GetSetting("brush", "size", "4")), 1, 32);
  kvn::WriteLog((RtString("sketchpad: brush ") + BrushSize + " pixels, colour " + BrushColour + "\n").c_str());

  kvn::CreateOffscreen(0, kCanvasSprite, kCanvasW, kCanvasH);
  ClearCanvas();
  kvn::LoadSprite(Folder + kFiles[0].name, kScratchSprite);  // the last sketch, when there is one
  double width = 0, height = 0;
  kvn::QuerySpriteSize(kScratchSprite, &width, &height);
  if (width > 0) {
    kvn::UseOffscreen(0);
    kvn::DrawSprite(kScratchSprite, 0, 0);
    kvn::UseOffscreen(-1);
  }
  LoadThumbnails();
  for (;;) {
    HandleInput();
    DrawScreen();
    kvn::PresentFrame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const kvn::ProgramDefinition program{SetProjectSettings, MainProgram, nullptr};
  return kvn::ProgramEntry(argc, argv, program);
}
