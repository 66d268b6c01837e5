// ResetRenderState: viewport and projection for the whole window, every cached capability unset,
// no depth test or culling, alpha test above 0.05, linear filtering, no texture, no blending, and
// the global alpha and colour back to opaque white.
#include "runtime/app/render_reset.h"

#include <GL/gl.h>

#include "runtime/app/engine.h"
#include "runtime/gfx/render_state.h"

namespace kvn {

void ResetRenderState() {
  if (Engine == nullptr || Engine->window == nullptr) return;
  SetViewport(0, 0, 0, 0);
  InvalidateCapabilityCache();
  SetCapability(GL_DEPTH_TEST, false);
  SetCapability(GL_CULL_FACE, false);
  glFrontFace(GL_CCW);
  SetCapability(GL_ALPHA_TEST, true);
  glAlphaFunc(GL_GREATER, 0.05f);
  Render.alphaTestThreshold = 0.05f;
  glColor4f(1, 1, 1, 1);
  for (const GLenum capability : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_STENCIL_TEST, GL_NORMALIZE,
                                  GL_LIGHTING, GL_COLOR_MATERIAL, GL_DITHER, GL_POLYGON_SMOOTH,
                                  GL_POLYGON_OFFSET_POINT, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) {
    SetCapability(capability, false);
  }
  glShadeModel(GL_FLAT);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
  SetLinearFiltering(1);
  BindSprite(-1);
  SetCapability(GL_BLEND, false);
  Render.currentAlpha = 1.0f;
  glColor4f(1, 1, 1, 1);
}

}  // namespace kvn
