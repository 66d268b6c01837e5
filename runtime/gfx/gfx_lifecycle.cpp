// The graphics hooks of the window's life cycle and of the frame present.
#include "runtime/gfx/gfx_lifecycle.h"

#include <GL/gl.h>

#include "runtime/app/engine.h"
#include "runtime/base/orientation.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"

namespace kvn {

void ResetGraphicsState() {
  SetScreenOrientation(0);
  ClearPolygonBatch();
}

void InitOffscreenSupport() { InitFramebuffers(); }

void ReleaseAllTextures(OpenGLDovizide& engine) {
  if (engine.activeSurface >= 0) EndActiveSurface();
  BindSprite(-1);
  engine.sprites.ForEachMade([](size_t, SpriteSlot& slot) {
    if (slot.texture != 0) glDeleteTextures(1, &slot.texture);
    if (slot.mipTexture != 0) glDeleteTextures(1, &slot.mipTexture);
    slot.texture = slot.mipTexture = 0;
    slot.imageWidth = slot.imageHeight = 0;
  });
  engine.alphaMasks.Clear();
  for (Backdrop& backdrop : engine.backdrops) {
    for (auto& column : backdrop.tileTexture) {
      for (uint32_t& texture : column) {
        if (texture != 0) glDeleteTextures(1, &texture);
      }
    }
    backdrop = Backdrop();
  }
}

void EndOffscreenDrawing() { EndActiveSurface(); }

bool DrawBackdropZero() {
  if (Engine == nullptr || Engine->backdrops[0].columns == 0) return false;
  DrawBackdrop(0);
  return true;
}

}  // namespace kvn
