// The picture: the framebuffer of fixed size that the runtime draws into, shown in a window of any
// size by a scaled copy with its aspect kept and black bars beside it. Pixel reads, screen copies
// and screenshots therefore see the same picture whatever the window's size. While the window is
// exactly the picture's size on a software rasteriser, drawing goes straight to the window and the
// copy, there the largest cost of a frame, is saved, and the picture's buffers are made only once a
// frame has to go into them. The picture and the window have no depth or stencil buffer until a
// depth or stencil test first asks for one: drawing in two dimensions never reads them, and without
// them a software rasteriser fills and copies rectangles far faster.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "runtime/platform/gl_functions.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"
#include "runtime/platform/screenshot.h"

namespace kvn::platform {
namespace {

// The picture of the one context the runtime draws with.
Picture& ThePicture() { return State().picture; }

// Everything the picture calls: the framebuffers with their blit.
bool HasPictureCalls(const GlFunctions& gl) {
  return gl.glGenFramebuffers && gl.glDeleteFramebuffers && gl.glBindFramebuffer && gl.glGenRenderbuffers &&
         gl.glDeleteRenderbuffers && gl.glBindRenderbuffer && gl.glRenderbufferStorage &&
         gl.glFramebufferRenderbuffer && gl.glFramebufferTexture2D && gl.glCheckFramebufferStatus &&
         gl.glBlitFramebuffer;
}

// Whether the next frame may be drawn straight into the window: it is exactly the picture's size, and
// it has the focus. A window without it (a paused game) may be resized while it shows its last frame,
// and a resize loses what the window's own buffers held; the picture keeps it.
// Only where the swap copies the back buffer out (the software rasterisers, which put the image into
// the window themselves) does the window keep a frame for a screen that draws over the last one; other
// drivers may hand back any older buffer after a swap, and there the copy from the picture is cheap.
// The window has no depth or stencil buffer: once they are wanted, the picture is drawn into.
bool DrawIntoWindow(const Window* window, int drawableWidth, int drawableHeight) {
  const Picture& picture = ThePicture();
  return picture.swapCopies && !picture.depthWanted && drawableWidth == picture.width &&
         drawableHeight == picture.height && State().focused && window->hasPicture;
}

bool SwapCopiesBackBuffer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) return false;
  const std::string_view name(renderer);
  return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos ||
         name.find("Software Rasterizer") != std::string_view::npos;
}

void ReleasePicture() {
  Picture& picture = ThePicture();
  if (picture.framebuffer != 0) {
    picture.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    picture.gl.glDeleteFramebuffers(1, &picture.framebuffer);
    glDeleteTextures(1, &picture.colour);
    if (picture.depthStencil != 0) picture.gl.glDeleteRenderbuffers(1, &picture.depthStencil);
  }
  picture = Picture();
}

// Gives the bound picture framebuffer a depth and stencil buffer, cleared as a new window's is.
void AttachDepthStencil() {
  Picture& picture = ThePicture();
  const GlFunctions& gl = picture.gl;
  gl.glGenRenderbuffers(1, &picture.depthStencil);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, picture.depthStencil);
  gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, picture.width, picture.height);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, picture.depthStencil);
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(~0u);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glPopAttrib();
}

// Takes the picture of width by height for the context; its buffers are made when first needed.
bool CreatePicture(void* context, int width, int height) {
  Picture& picture = ThePicture();
  bool depthWanted = false;
  if (picture.context == context) {
    depthWanted = picture.depthWanted;
    ReleasePicture();
  } else {
    picture = Picture();  // another context's objects went with it
  }
  const GlFunctions gl = LoadGlFunctions();
  // A version string below 3.0 may still offer the entry points without the whole feature set.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (!HasPictureCalls(gl) || major < 3) return false;
  picture.gl = gl;
  picture.swapCopies = SwapCopiesBackBuffer();
  picture.context = context;
  picture.width = width;
  picture.height = height;
  picture.depthWanted = depthWanted;
  return true;
}

// Makes the picture's framebuffer, black, and leaves it bound; false when the driver cannot.
bool MakePictureBuffers() {
  Picture& picture = ThePicture();
  const GlFunctions& gl = picture.gl;
  if (picture.framebuffer != 0) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
    return true;
  }
  // Blue first, as the software rasterisers keep their windows, so that copies between the two are
  // plain memory copies; the unsized format lets the driver keep the layout it is given.
  GLint texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGenTextures(1, &picture.colour);
  glBindTexture(GL_TEXTURE_2D, picture.colour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  gl.glGenFramebuffers(1, &picture.framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.colour, 0);
  if (picture.depthWanted) AttachDepthStencil();
  if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fputs("kelvane: the picture's framebuffer could not be made; drawing goes to the window\n", stderr);
    glDeleteTextures(1, &picture.colour);
    if (picture.depthStencil != 0) gl.glDeleteRenderbuffers(1, &picture.depthStencil);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &picture.framebuffer);
    picture.framebuffer = picture.colour = picture.depthStencil = 0;
    return false;
  }
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  return true;
}

// Drawing stays in the window for good: the picture's buffers could not be made.
void GiveUpPicture(Window* window) {
  window->hasPicture = false;
  SDL_SetWindowResizable(window->sdl, SDL_FALSE);
}

}  // namespace

PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
  PictureRect rect;
  if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return rect;
  // Compared as cross products, so that an exact fit is never lost to rounding.
  if (static_cast<int64_t>(windowWidth) * pictureHeight <= static_cast<int64_t>(windowHeight) * pictureWidth) {
    rect.width = windowWidth;
    rect.height = static_cast<int>(std::lround(static_cast<double>(windowWidth) * pictureHeight / pictureWidth));
  } else {
    rect.height = windowHeight;
    rect.width = static_cast<int>(std::lround(static_cast<double>(windowHeight) * pictureWidth / pictureHeight));
  }
  rect.x = (windowWidth - rect.width) / 2;
  rect.y = (windowHeight - rect.height) / 2;
  return rect;
}

void WindowToPicture(const PictureRect& rect, int pictureWidth, int pictureHeight, int* x, int* y) {
  if (rect.width <= 0 || rect.height <= 0) return;
  // The picture pixel under the middle of the window pixel.
  *x = static_cast<int>(std::floor((*x - rect.x + 0.5) * pictureWidth / rect.width));
  *y = static_cast<int>(std::floor((*y - rect.y + 0.5) * pictureHeight / rect.height));
}

void PictureToWindow(const PictureRect& rect, int pictureWidth, int pictureHeight, int* x, int* y) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return;
  // The middle of the window pixels that show the picture pixel, so that the way back finds it.
  *x = rect.x + static_cast<int>(std::floor((*x + 0.5) * rect.width / pictureWidth));
  *y = rect.y + static_cast<int>(std::floor((*y + 0.5) * rect.height / pictureHeight));
}

void AttachPicture(Window* window, void* context) {
  Picture& picture = ThePicture();
  if (window->samples > 0) {
    // Pixels cannot be read from a multisampled framebuffer; such a window is drawn into directly.
    window->hasPicture = false;
  } else if (picture.context != context || picture.width != window->pictureWidth ||
             picture.height != window->pictureHeight) {
    window->hasPicture = CreatePicture(context, window->pictureWidth, window->pictureHeight);
  } else {
    window->hasPicture = true;
  }
  picture.direct = false;
  if (window->hasPicture) {
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window->sdl, &drawableWidth, &drawableHeight);
    if (DrawIntoWindow(window, drawableWidth, drawableHeight)) {
      picture.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
      picture.direct = true;
    } else if (!MakePictureBuffers()) {
      window->hasPicture = false;
    }
  }
  SDL_SetWindowResizable(window->sdl, window->hasPicture ? SDL_TRUE : SDL_FALSE);
}

void ForgetPicture(void* context) {
  Picture& picture = ThePicture();
  // The context's objects go with the context itself.
  if (picture.context == context) picture = Picture();
}

unsigned UseDepthAndStencil() {
  Picture& picture = ThePicture();
  if (picture.context == nullptr || picture.depthWanted) return 0;
  picture.depthWanted = true;
  const GlFunctions& gl = picture.gl;
  GLint drawing = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
  const bool made = picture.framebuffer != 0;
  if (!MakePictureBuffers()) {
    if (State().window != nullptr) GiveUpPicture(State().window);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawing));
    return 0;
  }
  if (made) AttachDepthStencil();
  const bool wasDirect = picture.direct;
  if (wasDirect) {
    // What the frame under way has drawn into the window moves into the picture, which it goes on in.
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(0, 0, picture.width, picture.height, 0, 0, picture.width, picture.height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.framebuffer);
    glPopAttrib();
    picture.direct = false;
  }
  const bool toPicture = drawing == 0 || drawing == static_cast<GLint>(picture.framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, toPicture ? picture.framebuffer : static_cast<GLuint>(drawing));
  return wasDirect ? picture.framebuffer : 0;
}

unsigned ScreenFramebuffer() {
  const Window* window = State().window;
  const Picture& picture = ThePicture();
  return window == nullptr || !window->hasPicture || picture.direct ? 0 : picture.framebuffer;
}

void SetPendingDrawFlush(void (*flush)()) { State().pendingDrawFlush = flush; }

void ShowPicture(Window* window) {
  Picture& picture = ThePicture();
  if (State().pendingDrawFlush != nullptr) State().pendingDrawFlush();
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GL_GetDrawableSize(window->sdl, &drawableWidth, &drawableHeight);
  if (!window->hasPicture) {
    TakePendingScreenshot(drawableWidth, drawableHeight);
    return;
  }
  const GlFunctions& gl = picture.gl;
  const bool direct = DrawIntoWindow(window, drawableWidth, drawableHeight);
  if (picture.direct) {
    TakePendingScreenshot(picture.width, picture.height);
    if (direct) return;
  }

  // Clearing and copying obey the scissor box and the colour mask that drawing may have left set.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  GLfloat clearColour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  if (picture.direct) {
    // The window changed size or lost the focus: the frame drawn into it moves into the picture.
    if (!MakePictureBuffers()) {
      GiveUpPicture(window);
      glColorMask(mask[0], mask[1], mask[2], mask[3]);
      if (scissor) glEnable(GL_SCISSOR_TEST);
      picture.direct = false;
      return;
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, picture.framebuffer);
    gl.glBlitFramebuffer(0, 0, picture.width, picture.height, 0, 0, picture.width, picture.height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    picture.direct = false;
  }
  gl.glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
  TakePendingScreenshot(picture.width, picture.height);

  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const PictureRect rect = FitPicture(picture.width, picture.height, drawableWidth, drawableHeight);
  // Whole multiples keep every pixel square and sharp; other sizes are smoothed.
  const bool whole = rect.width % picture.width == 0 && rect.height % picture.height == 0;
  const int bottom = drawableHeight - rect.y - rect.height;
  gl.glBlitFramebuffer(0, 0, picture.width, picture.height, rect.x, bottom, rect.x + rect.width, bottom + rect.height,
                       GL_COLOR_BUFFER_BIT, whole ? GL_NEAREST : GL_LINEAR);

  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  // A window that has come to fit the picture is drawn into from the next frame on; the frame just
  // copied into it stays there for a screen that draws over what it holds.
  picture.direct = direct;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : picture.framebuffer);
}

PictureRect PictureInWindow(const Window* window) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  return FitPicture(window->pictureWidth, window->pictureHeight, width, height);
}

}  // namespace kvn::platform
