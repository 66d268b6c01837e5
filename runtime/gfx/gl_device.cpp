// The OpenGL seam: the draw queue, the textures given up to their flipped copies, the context's
// extension entry points, and the entry points that take more than one OpenGL call. Queued pieces are
// stored as separate triangles in the vertex order that OpenGL itself takes from fans and strips, so
// that the rasteriser sees the very triangles it saw before; a full queue is drawn in the middle of a
// piece, which separate triangles allow.
#include "runtime/gfx/gl_device.h"

#include <algorithm>
#include <new>
#include <vector>

#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/textures.h"
#include "runtime/platform/gl_functions.h"

namespace kvn {
namespace {

// A title screen's text is about 3600 vertices; a larger frame draws in several lists.
constexpr size_t kQueueCapacity = 6144;

using Queue = DrawQueueState;

// The entry points of a context that has not loaded them: none.
const platform::GlFunctions kNoEntryPoints{};

const platform::GlFunctions& Entry() { return device::seam.entry != nullptr ? *device::seam.entry : kNoEntryPoints; }

// Appends one triangle, drawing a full queue first; false when there is no storage.
bool Append(Queue& queue, const PolygonVertex& a, const PolygonVertex& b, const PolygonVertex& c) {
  if (queue.count + 3 > queue.vertices.size()) device::DrawQueue();
  if (queue.vertices.size() < kQueueCapacity) {
    try {
      queue.vertices.resize(kQueueCapacity);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  queue.vertices[queue.count++] = a;
  queue.vertices[queue.count++] = b;
  queue.vertices[queue.count++] = c;
  device::seam.pending.draws = true;
  return true;
}

// Takes the slot off the given-up list; false when it was not on it.
bool Unlist(SpriteSlot* slot) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return false;
  const auto found = std::find(g->givenUp.begin(), g->givenUp.end(), slot);
  if (found == g->givenUp.end()) return false;
  g->givenUp.erase(found);
  device::seam.pending.givenUp = static_cast<uint32_t>(g->givenUp.size());
  return true;
}

// Restores the listed slot; it stays listed when its texels cannot be had.
void Restore(SpriteSlot* slot) {
  Unlist(slot);
  RestoreTexture(*slot);
  if (slot->onlyFlipped) device::NoteGivenUp(*slot);
}

}  // namespace

void QueueTriangles(const DrawKey& key, GLenum primitive, const PolygonVertex* v, int32_t count) {
  GraphicsState* g = Graphics();
  if (g == nullptr || count < 3) return;
  Queue& queue = g->queue;
  if (queue.count > 0 && !(queue.key == key)) device::DrawQueue();
  if (queue.count == 0) {
    BindSprite(key.sprite);
    if (key.filter != 0) ApplyFiltering();
    queue.key = key;
  }
  bool stored = true;
  switch (primitive) {
    case GL_TRIANGLE_FAN:
      for (int32_t i = 2; i < count && stored; ++i) stored = Append(queue, v[0], v[i - 1], v[i]);
      break;
    case GL_TRIANGLE_STRIP:
      // Every second triangle is taken the other way round, as OpenGL does, so all face the same way.
      for (int32_t i = 2; i < count && stored; ++i)
        stored = i % 2 == 0 ? Append(queue, v[i - 2], v[i - 1], v[i]) : Append(queue, v[i - 1], v[i - 2], v[i]);
      break;
    default:
      for (int32_t i = 2; i < count && stored; i += 3) stored = Append(queue, v[i - 2], v[i - 1], v[i]);
      break;
  }
}

namespace device {

Seam seam;

void DrawQueue() {
  seam.pending.draws = false;  // first: the state switches below would draw the queue again
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  Queue& queue = g->queue;
  if (queue.count == 0) return;
  const auto count = static_cast<GLsizei>(queue.count);
  queue.count = 0;
  TouchBound();  // the queue's texture, bound when its first piece came
  const PolygonVertex* first = queue.vertices.data();
  const bool textured = queue.key.sprite >= 0;
  const bool colours = queue.key.colours;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(PolygonVertex), &first->x);
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PolygonVertex), &first->s);
  }
  if (colours) {
    SetCapability(GL_DITHER, true);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PolygonVertex), first->colour);
  }
  glDrawArrays(GL_TRIANGLES, 0, count);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (colours) {
    ForgetCurrentColour();
    SetCurrentColour(1, 1, 1, g->render.currentAlpha);
    glDisableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_FLAT);
    SetCapability(GL_DITHER, false);
  }
}

void Reset() {
  const GraphicsState* g = Graphics();
  seam.pending.draws = g != nullptr && g->queue.count > 0;
  seam.pending.givenUp = g != nullptr ? static_cast<uint32_t>(g->givenUp.size()) : 0;
  delete seam.entry;
  seam.entry = nullptr;
  seam.pending.bound = 0;
}

void RestoreGivenUp(GLuint texture) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  for (SpriteSlot* slot : g->givenUp) {
    if (slot->texture == texture) {
      Restore(slot);
      return;
    }
  }
}

void RestoreBound() {
  const GLuint texture = seam.pending.bound;
  RestoreGivenUp(texture);
  if (seam.pending.bound != texture) BindTexture(texture);  // the restore bound its own
}

void NoteGivenUp(SpriteSlot& slot) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  if (std::find(g->givenUp.begin(), g->givenUp.end(), &slot) == g->givenUp.end()) g->givenUp.push_back(&slot);
  seam.pending.givenUp = static_cast<uint32_t>(g->givenUp.size());
}

bool DeleteTexture(uint32_t* texture) {
  if (*texture == 0) return true;
  Settle();
  const GraphicsState* g = Graphics();
  for (size_t i = 0; g != nullptr && i < g->givenUp.size(); ++i) {
    SpriteSlot* slot = g->givenUp[i];
    if (slot->texture == *texture) {
      Unlist(slot);  // the texture goes: nothing to restore
      break;
    }
    if (slot->flippedTexture == *texture) {
      Restore(slot);
      if (slot->onlyFlipped) return false;
      break;
    }
  }
  GraphicsState* graphics = seam.graphics;
  if (graphics != nullptr && graphics->blitTexture == *texture) {
    // Detached as it goes (a texture is detached only from the framebuffers bound), so that the
    // framebuffer holds no storage of it.
    Entry().glBindFramebuffer(GL_READ_FRAMEBUFFER, graphics->blitFramebuffer);
    glDeleteTextures(1, texture);
    Entry().glBindFramebuffer(GL_READ_FRAMEBUFFER, CurrentFramebuffer(*graphics));
    graphics->blitTexture = 0;
  } else {
    glDeleteTextures(1, texture);
  }
  if (graphics != nullptr) graphics->sampling.erase(*texture);
  if (seam.pending.bound == *texture) seam.pending.bound = 0;  // OpenGL binds none in its place
  *texture = 0;
  return true;
}

void LoadEntryPoints() {
  delete seam.entry;
  seam.entry = new platform::GlFunctions(platform::LoadGlFunctions());
}

std::string RendererName() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer != nullptr ? renderer : "";
}

void SecondUnitOff() {
  const platform::GlFunctions& gl = Entry();
  if (gl.glActiveTextureARB == nullptr || (seam.graphics != nullptr && seam.graphics->sent.secondUnitOff)) return;
  if (seam.graphics != nullptr) seam.graphics->sent.secondUnitOff = true;
  Settle();
  gl.glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  gl.glActiveTextureARB(GL_TEXTURE0_ARB);
}

// ---- Framebuffers ---------------------------------------------------------------------------------

bool HasSurfaceFramebuffers() { return Entry().glGenFramebuffersEXT != nullptr; }

bool CanMakeSurfaceFramebuffers() {
  const platform::GlFunctions& gl = Entry();
  return gl.glGenFramebuffersEXT != nullptr && gl.glBindRenderbufferEXT != nullptr &&
         gl.glRenderbufferStorageEXT != nullptr && gl.glCheckFramebufferStatusEXT != nullptr &&
         gl.glBindFramebufferEXT != nullptr && gl.glFramebufferTexture2DEXT != nullptr &&
         gl.glFramebufferRenderbufferEXT != nullptr && gl.glGenRenderbuffersEXT != nullptr;
}

bool HasBlit() {
  const platform::GlFunctions& gl = Entry();
  return gl.glGenFramebuffers != nullptr && gl.glBindFramebuffer != nullptr && gl.glDeleteFramebuffers != nullptr &&
         gl.glFramebufferTexture2D != nullptr && gl.glCheckFramebufferStatus != nullptr &&
         gl.glBlitFramebuffer != nullptr;
}

GLuint NewSurfaceFramebuffer() {
  GLuint framebuffer = 0;
  Entry().glGenFramebuffersEXT(1, &framebuffer);
  return framebuffer;
}

void DeleteSurfaceFramebuffer(uint32_t* framebuffer) {
  if (*framebuffer == 0 || Entry().glDeleteFramebuffersEXT == nullptr) return;
  Settle();
  Entry().glDeleteFramebuffersEXT(1, framebuffer);
}

void BindSurfaceFramebuffer(GLuint framebuffer) {
  Settle();
  Entry().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void AttachSurfaceColour(GLuint texture) {
  Touch(texture);
  Entry().glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
}

GLenum SurfaceFramebufferStatus() { return Entry().glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT); }

GLuint NewDepthBuffer() {
  GLuint renderbuffer = 0;
  Entry().glGenRenderbuffersEXT(1, &renderbuffer);
  return renderbuffer;
}

void DeleteDepthBuffer(uint32_t* renderbuffer) {
  if (*renderbuffer == 0 || Entry().glDeleteRenderbuffersEXT == nullptr) return;
  Settle();
  Entry().glDeleteRenderbuffersEXT(1, renderbuffer);
}

GLenum StoreDepthBuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height) {
  Settle();
  Entry().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  while (glGetError() != GL_NO_ERROR) {
  }
  Entry().glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
  return glGetError();
}

void AttachSurfaceDepth(GLuint renderbuffer) {
  Settle();
  Entry().glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderbuffer);
}

bool BlitTexture(GLuint texture, const GLint (&source)[4], const GLint (&target)[4], GLuint read) {
  const platform::GlFunctions& gl = Entry();
  GraphicsState* g = Graphics();
  if (g == nullptr) return false;
  Touch(texture);
  if (g->blitFramebuffer == 0) gl.glGenFramebuffers(1, &g->blitFramebuffer);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, g->blitFramebuffer);
  if (g->blitTexture != texture) {
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    g->blitTexture = texture;
    g->blitComplete = gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (g->blitComplete) {
    gl.glBlitFramebuffer(source[0], source[1], source[2], source[3], target[0], target[1], target[2], target[3],
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
  return g->blitComplete;
}

void DeleteBlitFramebuffer() {
  GraphicsState* g = Graphics();
  if (g == nullptr || g->blitFramebuffer == 0) return;
  Settle();
  Entry().glDeleteFramebuffers(1, &g->blitFramebuffer);
  g->blitFramebuffer = g->blitTexture = 0;
}

// ---- Clearing and drawing ---------------------------------------------------------------------------

void ClearBox(const GLfloat (&colour)[4], GLint x, GLint y, GLsizei width, GLsizei height,
              const GLfloat (&clearColour)[4], const GLint (&scissorBox)[4]) {
  Settle();
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glScissor(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

void ClearDepthBuffer() {
  Settle();
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearDepth(1);
  glClear(GL_DEPTH_BUFFER_BIT);
  glPopAttrib();
}

void DrawVertices(GLenum primitive, const float* positions, const float* coordinates, GLsizei stride, GLsizei count) {
  Settle();
  TouchBound();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, stride, positions);
  if (coordinates != nullptr) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, coordinates);
  }
  glDrawArrays(primitive, 0, count);
  if (coordinates != nullptr) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace device
}  // namespace kvn
