// Backdrops, pictures too large for one texture cut into square tiles, and the clear colour, which
// replaces backdrop 0.
#include "runtime/gfx/backdrops.h"

#include <algorithm>
#include <string>

#include "runtime/gfx/draw.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/textures.h"
#include "runtime/image/image_decoders.h"
#include "runtime/image/image_source.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {

bool LoadBackdropImage(int32_t n, const char* located) {
  GraphicsState* g = Graphics();
  // Every n from 0 to kBackdropCount - 1 is accepted; a program without graphics state loads
  // nothing.
  if (g == nullptr || n < 0 || n >= kBackdropCount) return false;
  ImageBuffer image;
  if (!DecodeImageFile(located, image, kNoColourKey, true) || image.width == 0 || image.height == 0) return false;
  // Tiles are 512 pixels square, or the driver's largest texture size when that is smaller.
  const int32_t tile = std::min(MaxTextureSize(), 512);
  // The old tiles go first, so a failed load below leaves backdrop n partly made rather than mixed
  // with a previous picture.
  ReleaseBackdrop(n);
  Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  // A backdrop holds at most 8 × 8 tiles; a larger picture keeps its top-left part.
  int32_t row = 0;
  // For a 1300 × 700 picture with 512-pixel tiles the rows start at 0 and 512 and the columns at
  // 0, 512 and 1024, which gives 2 rows of 3 tiles each.
  for (; row < kBackdropTiles && row * tile < image.height; ++row) {
    int32_t column = 0;
    for (; column < kBackdropTiles && column * tile < image.width; ++column) {
      if (!UploadTexture(image, column * tile, row * tile, tile, tile, &backdrop.tileTexture[column][row], false,
                         false))
        return false;
      backdrop.tileTextureWidth[column][row] = backdrop.tileTextureHeight[column][row] = static_cast<int16_t>(tile);
      backdrop.tileImageWidth[column][row] = backdrop.tileImageHeight[column][row] = static_cast<int16_t>(tile);
    }
    // The column count keeps the widest row seen; rows is raised only after a row has finished, so
    // a row that failed partway is not counted.
    backdrop.columns = static_cast<int8_t>(std::max<int32_t>(backdrop.columns, column));
    backdrop.rows = static_cast<int8_t>(row + 1);
  }
  return true;
}

void ReleaseBackdrop(int32_t n) {
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kBackdropCount) return;
  Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  // The remembered binding is dropped before the textures are deleted, so the render state does
  // not keep a deleted name as bound.
  ForgetBoundTexture();
  // Every named tile goes, also those of a row that a failed load left uncounted.
  for (auto& column : backdrop.tileTexture) {
    for (uint32_t& texture : column) {
      device::DeleteTexture(&texture);
    }
  }
  // A fresh Backdrop sets the counts back to zero, which DrawBackdrop reads as nothing to draw.
  backdrop = Backdrop();
}

void LoadBackground(const RtString& file) {
  // Cleared first, so a successful load leaves no error behind.
  ClearLastError();
  std::string located;
  if (Graphics() != nullptr && LocateImage(file.c_str(), &located) && LoadBackdropImage(0, located.c_str())) {
    DrawBackdrop(0);
    return;
  }
  // Any failure, whether no graphics, an image that cannot be located or a load that fails,
  // reports a missing file and falls back to a black clear.
  SetLastError(kErrorNoSuchFile);
  ReleaseBackdrop(0);
  SetClearColour(0);
}

void SetClearColour(double colour) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // The clear colour replaces backdrop 0, so that backdrop goes even when clearing is then turned
  // off.
  ReleaseBackdrop(0);
  const int32_t value = TruncateToInt32(colour);
  // -1 turns clearing off: frames then keep what was drawn before.
  if (value == -1) {
    g->clearEachFrame = false;
    return;
  }
  g->clearEachFrame = true;
  // The low byte is red, the next green and the third blue, so 0x0000FF clears to pure red; the
  // top byte is ignored.
  SetClearValue(static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                static_cast<float>((value >> 16) & 0xFF) / 255.0f, 1.0f);
  // The new colour is applied at once as well as at each later frame.
  device::Clear(GL_COLOR_BUFFER_BIT);
}

}  // namespace kvn
