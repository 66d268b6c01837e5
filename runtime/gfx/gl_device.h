// The one way from the 2D graphics to OpenGL. Two rules hold for every picture this runtime makes,
// and the entry points here keep them, so that no other file has to:
//
// - Queued triangles (the draw queue below) are drawn under the state they were queued with: every
//   entry point that changes state, binds, defines or reads a texture or a framebuffer, clears, draws
//   or reads pixels first draws what is queued. A flag checked inline keeps that free while the
//   queue is empty.
// - A sprite texture that gave up its storage to its flipped copy (see GiveUpTexture) gets its
//   texels back before it is drawn with, defined, copied into, read, attached to a framebuffer or
//   handed out. Bound alone it stays given up: a rectangle copied from its flipped copy binds it but
//   never samples it. Its sampling parameters stay on its empty name meanwhile. A count checked
//   inline keeps that free while no texture is given up.
//
// State queries (glGet*, glIsEnabled, glGetError) and the pixel-store modes, which only pixel
// transfers read, draw nothing, but for the size of a given-up texture, which comes back first. Only
// this pair of files includes an OpenGL header, holds the context's extension entry points or calls
// OpenGL (scripts/check-layers.py keeps it so).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/polygon_batch.h"

namespace kvn {

namespace platform {
struct GlFunctions;
}

// Queues `count` vertices of a GL_TRIANGLE_FAN, GL_TRIANGLES or GL_TRIANGLE_STRIP as separate
// triangles in the order OpenGL takes them from that primitive, so that the rasteriser sees the very
// triangles it would have seen, and consecutive pieces that share a key go out as one draw. A key
// other than the queued one draws the queue first and sets the texture and filter up for the new key.
void QueueTriangles(const DrawKey& key, GLenum primitive, const PolygonVertex* vertices, int32_t count);

namespace device {

// What the inline entry points check before they reach OpenGL.
struct Pending {
  bool draws = false;    // the queue holds triangles
  uint32_t givenUp = 0;  // sprite textures whose storage is given up
  GLuint bound = 0;      // the texture bound through BindTexture
};
// The one place where gfx keeps state outside the run context, trivially destroyed so that it
// outlives whatever engine a static object may hold: what the inline entry points check, the
// graphics state of the engine that lives (Graphics()) and its context's extension entry points.
struct Seam {
  Pending pending;
  GraphicsState* graphics = nullptr;
  platform::GlFunctions* entry = nullptr;  // made by LoadEntryPoints, freed by Reset
};
extern Seam seam;

// Out of line: draws and empties the queue; restores the given-up texture of that name, if any;
// restores the bound texture, should it be given up, and leaves it bound.
void DrawQueue();
void RestoreGivenUp(GLuint texture);
void RestoreBound();

// Draws what is queued. Whatever reads the picture past these entry points (the platform before it
// shows or saves a frame, a test reading pixels) calls this first.
inline void Settle() {
  if (seam.pending.draws) DrawQueue();
}
// Settle, and the texture's texels back should it have given them up.
inline void Touch(GLuint texture) {
  Settle();
  if (seam.pending.givenUp != 0 && texture != 0) RestoreGivenUp(texture);
}
// The bound texture's texels back should it have given them up: something is about to sample, define,
// copy into or read it.
inline void TouchBound() {
  if (seam.pending.givenUp != 0 && seam.pending.bound != 0) RestoreBound();
}

// ---- The context ----------------------------------------------------------------------------------

// A graphics state comes or goes (seam.graphics): the flags follow the state now in use and the
// entry points are forgotten.
void Reset();
// Loads the extension entry points of the current context (kept until the next Reset).
void LoadEntryPoints();
std::string RendererName();
inline GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}
inline void Integers(GLenum name, GLint* values) { glGetIntegerv(name, values); }
inline void Floats(GLenum name, GLfloat* values) { glGetFloatv(name, values); }
inline bool IsEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }
inline GLenum Error() { return glGetError(); }

// ---- Textures ----------------------------------------------------------------------------------

inline GLuint NewTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}
// Deletes the texture and sets the name to 0. A flipped copy that holds the only picture of a given-up
// texture is deleted only once that texture has its texels back; false (the name kept) when they cannot
// be had.
bool DeleteTexture(uint32_t* texture);
// Records that the slot's texture gave up its storage to its flipped copy; the next touch of its name
// restores it. The entry goes when the texture comes back or is deleted.
void NoteGivenUp(SpriteSlot& slot);
// A given-up texture bound stays given up until something samples, defines, copies into or reads it.
inline void BindTexture(GLuint texture) {
  Settle();
  glBindTexture(GL_TEXTURE_2D, texture);
  seam.pending.bound = texture;
}
// A texture name handed out of the runtime, which will sample it: queued draws go, and a given-up
// texture comes back.
inline GLuint HandOut(GLuint texture) {
  Touch(texture);
  return texture;
}
// The sampling parameter's slot in GraphicsState::sampling, or -1 for one not kept there.
constexpr int SamplingSlot(GLenum name) {
  switch (name) {
    case GL_TEXTURE_MIN_FILTER: return 0;
    case GL_TEXTURE_MAG_FILTER: return 1;
    case GL_TEXTURE_WRAP_S: return 2;
    case GL_TEXTURE_WRAP_T: return 3;
    default: return -1;
  }
}
// Sets a parameter of the bound texture unless it holds that value already.
inline void TexParameter(GLenum name, GLint value) {
  const int slot = SamplingSlot(name);
  if (slot >= 0 && seam.pending.bound != 0 && seam.graphics != nullptr) {
    GLint& kept = seam.graphics->sampling[seam.pending.bound][static_cast<size_t>(slot)];
    if (kept == value) return;
    kept = value;
  }
  Settle();
  glTexParameteri(GL_TEXTURE_2D, name, value);
}
inline GLint TexParameterOf(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}
// Level 0 of the bound texture as the driver made it (a given-up texture's comes back first).
inline void TextureSize(GLint* width, GLint* height) {
  TouchBound();
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
}
inline void PixelStore(GLenum name, GLint value) { glPixelStorei(name, value); }
inline void TexImage(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                     const void* pixels) {
  Settle();
  TouchBound();
  glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}
inline void TexSubImage(GLsizei width, GLsizei height, GLenum format, const void* pixels) {
  Settle();
  TouchBound();
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
}
// Copies a region of the framebuffer read from into level 0 of the bound texture at (0, 0).
inline void CopyToTexture(GLint x, GLint y, GLsizei width, GLsizei height) {
  Settle();
  TouchBound();
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
// Waits for the driver first: Mesa's llvmpipe, drawing on threads of its own, can hand back a texture
// that a surface drew into without some of those draws (a sketch saved right after its last strokes).
inline void ReadTexture(GLenum format, void* pixels) {
  Settle();
  TouchBound();
  glFinish();
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels);
}
// Texturing off on the second unit, where the driver has more than one; once for a context, as the
// runtime never turns it on.
void SecondUnitOff();

// ---- Framebuffers ---------------------------------------------------------------------------------

// The extension's framebuffers, which the off-screen surfaces draw into: any, and all that making one
// takes.
bool HasSurfaceFramebuffers();
bool CanMakeSurfaceFramebuffers();
// The framebuffer objects of OpenGL 3.0 with the blit, which copy rectangles of textures.
bool HasBlit();
GLuint NewSurfaceFramebuffer();
void DeleteSurfaceFramebuffer(uint32_t* framebuffer);
void BindSurfaceFramebuffer(GLuint framebuffer);
// Attaches the texture (0: none) as the bound surface framebuffer's colour.
void AttachSurfaceColour(GLuint texture);
GLenum SurfaceFramebufferStatus();
GLuint NewDepthBuffer();
void DeleteDepthBuffer(uint32_t* renderbuffer);
// Binds the depth buffer, gives it storage of that format and size (the driver's error, if any, is
// returned) and attaches it to the bound surface framebuffer.
GLenum StoreDepthBuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height);
void AttachSurfaceDepth(GLuint renderbuffer);
// Copies the rectangle (source edges sx0..sx1, sy0..sy1) of the texture into the rectangle of the
// framebuffer drawn into, nearest texel; an edge pair given the other way round flips the rows.
// The framebuffer read from is then `read` again. False when the texture cannot be read from.
bool BlitTexture(GLuint texture, const GLint (&source)[4], const GLint (&target)[4], GLuint read);
// The framebuffer BlitTexture reads through goes (before the context does).
void DeleteBlitFramebuffer();

// ---- State -------------------------------------------------------------------------------------

inline void Enable(GLenum capability) {
  Settle();
  glEnable(capability);
}
inline void Disable(GLenum capability) {
  Settle();
  glDisable(capability);
}
inline void BlendFunc(GLenum source, GLenum destination) {
  Settle();
  glBlendFunc(source, destination);
}
inline void AlphaFunc(GLenum test, GLfloat reference) {
  Settle();
  glAlphaFunc(test, reference);
}
inline void ShadeModel(GLenum model) {
  Settle();
  glShadeModel(model);
}
inline void FrontFace(GLenum mode) {
  Settle();
  glFrontFace(mode);
}
inline void Hint(GLenum target, GLenum mode) {
  Settle();
  glHint(target, mode);
}
inline void Colour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  Settle();
  glColor4f(red, green, blue, alpha);
}
inline void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Settle();
  glViewport(x, y, width, height);
}
inline void MatrixMode(GLenum mode) {
  Settle();
  glMatrixMode(mode);
}
inline void LoadIdentity() {
  Settle();
  glLoadIdentity();
}
inline void MultMatrix(const GLfloat* matrix) {
  Settle();
  glMultMatrixf(matrix);
}
inline void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  Settle();
  glOrtho(left, right, bottom, top, zNear, zFar);
}

// ---- Clearing, drawing and reading ------------------------------------------------------------

inline void ClearColour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  Settle();
  glClearColor(red, green, blue, alpha);
}
inline void Clear(GLbitfield mask) {
  Settle();
  glClear(mask);
}
// Clears the colour buffer inside the box (x, y, width, height) to the colour, then puts the clear
// colour and the scissor box back as given and leaves the scissor test off.
void ClearBox(const GLfloat (&colour)[4], GLint x, GLint y, GLsizei width, GLsizei height,
              const GLfloat (&clearColour)[4], const GLint (&scissorBox)[4]);
// Clears the bound framebuffer's depth buffer to the farthest depth, whatever the scissor test and the
// depth mask, and leaves both as they were.
void ClearDepthBuffer();

// Draws count vertices of the primitive from positions (x, y) and, when textured, texture coordinates
// (s, t), stride bytes apart, in OpenGL's current colour.
void DrawVertices(GLenum primitive, const float* positions, const float* coordinates, GLsizei stride, GLsizei count);
inline void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, void* pixels) {
  Settle();
  glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace device
}  // namespace kvn
