// Off-screen surfaces on EXT framebuffer objects, pixel reading, screen copies into sprites and
// backdrops, and sprite and screen files. Drivers without the extension get no emulation: the
// missing support is logged and drawing stays on the screen.
#include "runtime/gfx/offscreen.h"

#include <algorithm>
#include <vector>

#include "runtime/base/log.h"
#include "runtime/base/orientation.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/image/image_writer.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

// Resetting to a fresh record clears every field, the sprite number and sizes included, so a
// released surface keeps no trace of what it drew into.
void ResetRecord(OffscreenSurface& record) { record = OffscreenSurface(); }

// Binds the record's framebuffer, remembering what was bound before.
void BindFramebuffer(OffscreenSurface& record) {
  // A non-negative previousBinding marks the record as bound; a second bind is refused, so the
  // framebuffer it would come back to on unbinding is never lost.
  if (record.previousBinding >= 0) {
    WriteLog("Trying to rebind the same FBO again. Need to end first\n");
    return;
  }
  // Read from the surface records rather than from OpenGL, so unbinding restores whatever surface
  // or screen framebuffer was current, even with surfaces bound one inside another.
  record.previousBinding = static_cast<int32_t>(CurrentFramebuffer(*Graphics()));
  device::BindSurfaceFramebuffer(record.framebuffer);
}

// Does nothing for a record that is not bound; otherwise it puts back the saved binding and marks
// the record unbound with -1.
void UnbindFramebuffer(OffscreenSurface& record) {
  if (record.previousBinding < 0) return;
  device::BindSurfaceFramebuffer(static_cast<GLuint>(record.previousBinding));
  record.previousBinding = -1;
}

// Unbinding comes before the deletes, so a framebuffer being deleted is not left as the current
// target; the reset then leaves framebuffer 0, which UseOffscreen treats as unusable.
void ReleaseFramebuffer(OffscreenSurface& record) {
  UnbindFramebuffer(record);
  device::DeleteDepthBuffer(&record.depthBuffer);
  device::DeleteSurfaceFramebuffer(&record.framebuffer);
  ResetRecord(record);
}

// Gives the bound framebuffer of the record a depth buffer of 24 bits (32 or 16 where the driver has
// no 24), cleared to the farthest depth.
bool AttachDepthBuffer(OffscreenSurface& record, int32_t width, int32_t height) {
  record.depthBuffer = device::NewDepthBuffer();
  if (record.depthBuffer == 0) {
    WriteLog("glGenRenderbuffersExt failed\n");
    return false;
  }
  // Only GL_INVALID_ENUM moves on to the next size: 24 bits first, then 32, and 16 as the last
  // attempt.
  if (device::StoreDepthBuffer(record.depthBuffer, GL_DEPTH_COMPONENT24, width, height) == GL_INVALID_ENUM) {
    WriteLog("depth 24 failed, try 32\n");
    if (device::StoreDepthBuffer(record.depthBuffer, GL_DEPTH_COMPONENT32, width, height) == GL_INVALID_ENUM) {
      WriteLog("depth 32 failed, try 16\n");
      device::StoreDepthBuffer(record.depthBuffer, GL_DEPTH_COMPONENT16, width, height);
    }
  }
  // The attachment and the clear act on the framebuffer bound now, so callers bind the record's
  // framebuffer first, as CreateFramebuffer, UseOffscreen and NeedDepthAndStencil do.
  device::AttachSurfaceDepth(record.depthBuffer);
  device::ClearDepthBuffer();
  return true;
}

bool CreateFramebuffer(OffscreenSurface& record, int32_t width, int32_t height, uint32_t texture, bool withDepth) {
  // Any framebuffer and depth buffer the record already had are freed first, so every failing
  // return below leaves an empty record.
  ReleaseFramebuffer(record);
  if (width < 1 || height < 1) {
    WriteLogF("can't create FBO for neg dims %dx%d\n", width, height);
    return false;
  }
  if (!device::CanMakeSurfaceFramebuffers()) return false;
  record.framebuffer = device::NewSurfaceFramebuffer();
  if (record.framebuffer == 0) {
    WriteLog("glGenFramebuffersExt failed\n");
    return false;
  }
  // The attachments that follow go to the bound framebuffer, so it has to be bound before them.
  BindFramebuffer(record);
  if (withDepth && !AttachDepthBuffer(record, width, height)) {
    ReleaseFramebuffer(record);
    return false;
  }
  device::AttachSurfaceColour(texture);
  const GLenum status = device::SurfaceFramebufferStatus();
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    WriteLogF("glBindRenderbufferExt failed %x\n", status);
    ReleaseFramebuffer(record);
    return false;
  }
  // Once complete, the framebuffer is unbound again; it becomes the target only through
  // UseOffscreen.
  UnbindFramebuffer(record);
  record.width = width;
  record.height = height;
  return true;
}

// Width and height of the current render target as stored (unrotated).
void TargetSize(const GraphicsState& g, int32_t* width, int32_t* height) {
  // A surface reports its slot's picture size, not its texture size, which can be larger because
  // the upload pads small sides.
  if (const SpriteSlot* slot = ActiveSurfaceSlot(g)) {
    *width = slot->imageWidth;
    *height = slot->imageHeight;
    return;
  }
  *width = g.screenWidth;
  *height = g.screenHeight;
}

bool FramebufferHasAlpha(GraphicsState& g) {
  // On the screen the alpha bits are asked of OpenGL once and kept in alphaBits.
  if (g.activeSurface >= 0) return true;  // surfaces draw into RGBA textures
  if (g.alphaBits < 0) {
    g.alphaBits = device::Integer(GL_ALPHA_BITS);
  }
  return g.alphaBits != 0;
}

// The w × h region at (x, y) of the current render target in texture row order (its bottom row
// first), following the screen orientation; pixels outside the target are transparent black.
std::vector<uint8_t> ReadRegion(const GraphicsState& g, int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t tw = 0;
  int32_t th = 0;
  TargetSize(g, &tw, &th);
  // Zero-filled, so region pixels that fall outside the target stay transparent black; for a
  // target of size 0 the read is skipped.
  std::vector<uint8_t> whole(static_cast<size_t>(tw) * th * 4, 0);
  device::PixelStore(GL_PACK_ALIGNMENT, 4);
  device::PixelStore(GL_PACK_ROW_LENGTH, 0);
  if (!whole.empty()) device::ReadPixels(0, 0, tw, th, GL_RGBA, whole.data());
  // Surfaces are drawn unrotated, so only the screen maps points through its orientation.
  const int orientation = g.activeSurface >= 0 ? 0 : ScreenOrientation();
  std::vector<uint8_t> region(static_cast<size_t>(w) * h * 4, 0);
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t column = 0; column < w; ++column) {
      // Output row 0 takes source row y + h - 1, so the region comes out with its bottom row
      // first, as a texture expects.
      const ScreenPoint raw = UnorientPoint(x + column, y + (h - 1 - row), tw, th, orientation);
      if (raw.x < 0 || raw.y < 0 || raw.x >= tw || raw.y >= th) continue;
      // ReadPixels returns the target's bottom row first; with th 480, a point at raw.y 0 (the
      // top) is read from stored row 479.
      const uint8_t* in = whole.data() + (static_cast<size_t>(th - 1 - raw.y) * tw + raw.x) * 4;
      std::copy(in, in + 4, region.data() + (static_cast<size_t>(row) * w + column) * 4);
    }
  }
  return region;
}

}  // namespace

// Null also when the surface's sprite number names no slot.
SpriteSlot* ActiveSurfaceSlot(const GraphicsState& g) {
  if (g.activeSurface < 0) return nullptr;
  return SlotOf(g.surfaces[static_cast<size_t>(g.activeSurface)].sprite);
}

// Example: A bound over the screen (A's previousBinding is the screen framebuffer), then B bound
// over A (B's previousBinding is A's framebuffer): A is covered, B is not, so B is returned.
uint32_t CurrentFramebuffer(const GraphicsState& g) {
  // Surfaces bound one within the other (a surface made while another is drawn into) chain through
  // their previous bindings: the innermost is the one no other was bound over.
  for (const OffscreenSurface& record : g.surfaces) {
    if (record.previousBinding < 0) continue;
    const bool covered = std::any_of(g.surfaces.begin(), g.surfaces.end(), [&](const OffscreenSurface& other) {
      return &other != &record && other.previousBinding == static_cast<int32_t>(record.framebuffer);
    });
    if (!covered) return record.framebuffer;
  }
  // With no surface bound, drawing goes to the framebuffer the platform uses for the screen.
  return platform::ScreenFramebuffer();
}

bool FramebufferSupported() {
  const GraphicsState* g = Graphics();
  // Without a graphics state the answer is false whatever the driver offers.
  return g != nullptr && device::HasSurfaceFramebuffers();
}

void AttachToSurfaces(const SpriteSlot& slot, uint32_t texture) {
  GraphicsState* g = Graphics();
  if (g == nullptr || !FramebufferSupported()) return;
  // For each surface drawing into the slot, its framebuffer is bound only long enough to swap the
  // colour attachment, then the framebuffer current before is bound again.
  for (OffscreenSurface& record : g->surfaces) {
    if (record.framebuffer == 0 || SlotOf(record.sprite) != &slot) continue;
    const GLuint current = CurrentFramebuffer(*g);
    device::BindSurfaceFramebuffer(record.framebuffer);
    device::AttachSurfaceColour(texture);
    device::BindSurfaceFramebuffer(current);
  }
}

// A surface number outside the table or a negative sprite does nothing; the sprite's old picture
// is replaced by a blank texture that the surface then draws into.
void CreateOffscreen(double surfaceIn, double spriteIn, double widthIn, double heightIn) {
  const int32_t n = TruncateToInt32(surfaceIn);
  const int32_t sprite = ScriptSprite(spriteIn);
  const int32_t w = TruncateToInt32(widthIn);
  const int32_t h = TruncateToInt32(heightIn);
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kSurfaceCount || sprite < 0) return;
  if (!ImageSizeAllowed(w, h)) {
    WriteLogF("can't create FBO for neg dims %dx%d\n", w, h);
    return;
  }
  // Ending the active surface first restores its saved binding and the screen viewport before its
  // framebuffer is rebuilt.
  if (g->activeSurface == n) UseOffscreen(-1);
  // The texture upload makes no side shorter than 16 pixels; the slot and the depth buffer follow
  // the texture it really makes.
  const int32_t textureWidth = TextureSize(w);
  const int32_t textureHeight = TextureSize(h);
  ReleaseSprite(sprite);
  ImageBuffer blank;
  if (!blank.Resize(textureWidth, textureHeight)) return;
  SpriteSlot& slot = g->sprites[static_cast<size_t>(sprite)];
  UploadTexture(blank, 0, 0, 0, 0, &slot.texture, false, false);
  // The slot keeps the requested size, w × h, while the texture and framebuffer have the padded
  // size.
  SetSlotSize(slot, w, h);
  OffscreenSurface& record = g->surfaces[static_cast<size_t>(n)];
  // The depth buffer comes with the first depth or stencil test (as the screen's does): until then
  // nothing reads it, and it would hold as much memory as the texture.
  if (FramebufferSupported())
    CreateFramebuffer(record, textureWidth, textureHeight, slot.texture, g->depthAndStencilWanted);
  // Set after CreateFramebuffer, whose release resets the record; without framebuffer support the
  // record names the sprite but keeps framebuffer 0.
  record.sprite = sprite;
}

namespace {

void EndSurface(GraphicsState& g, bool wholeScreen) {
  if (g.activeSurface >= 0) {
    UnbindFramebuffer(g.surfaces[static_cast<size_t>(g.activeSurface)]);
    g.activeSurface = -1;
  }
  if (wholeScreen) SetViewport(0, 0, 0, 0);
}

}  // namespace

void UseOffscreen(double surfaceIn) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const int32_t n = TruncateToInt32(surfaceIn);
  if (n < 0) {
    EndSurface(*g, true);
    return;
  }
  // The viewport is not reset here because the branches below each set one.
  EndSurface(*g, false);
  // Only a surface with a framebuffer may become the target; anything else keeps the screen.
  OffscreenSurface* record = n < kSurfaceCount ? &g->surfaces[static_cast<size_t>(n)] : nullptr;
  const SpriteSlot* slot = record != nullptr ? SlotOf(record->sprite) : nullptr;
  const bool supported = FramebufferSupported();
  // A missing record, an empty framebuffer or a slot that does not exist sends drawing back to the
  // screen; the log line appears only when the driver has the extension.
  if (!supported || record == nullptr || record->framebuffer == 0 || slot == nullptr) {
    if (record != nullptr && supported) WriteLogF("off-screen surface %d is not usable\n", n);
    SetViewport(0, 0, 0, 0);
    return;
  }
  FreeAlphaMask(record->sprite);  // before the binding: it may give the surface its texture back
  g->activeSurface = n;
  BindFramebuffer(*record);
  // A surface made before the first depth or stencil test gets its depth buffer here, while its
  // framebuffer is bound.
  if (g->depthAndStencilWanted && record->depthBuffer == 0) AttachDepthBuffer(*record, record->width, record->height);
  // The viewport covers the picture size, not the padded texture, so drawing maps to the pixels
  // the sprite shows.
  SetViewport(0, 0, slot->imageWidth, slot->imageHeight);
}

void EndActiveSurface() {
  const GraphicsState* g = Graphics();
  if (g != nullptr && g->activeSurface >= 0) UseOffscreen(-1);
}

// Runs once: depthAndStencilWanted makes later calls return at once.
void NeedDepthAndStencil() {
  GraphicsState* g = Graphics();
  if (g == nullptr || g->depthAndStencilWanted) return;
  g->depthAndStencilWanted = true;
  device::Settle();  // the platform's own OpenGL calls go past the seam
  const GLuint screen = platform::UseDepthAndStencil();
  if (g->activeSurface < 0) return;
  OffscreenSurface& record = g->surfaces[static_cast<size_t>(g->activeSurface)];
  // If the platform now draws the screen through a framebuffer of its own, an active surface that
  // would unbind to framebuffer 0 is pointed at it instead.
  if (screen != 0 && record.previousBinding == 0) record.previousBinding = static_cast<int32_t>(screen);
  if (record.depthBuffer == 0) AttachDepthBuffer(record, record.width, record.height);
}

// Returns 0 both for black and for a point outside the target.
int32_t ReadPixel(double xIn, double yIn) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return 0;
  int32_t w = 0;
  int32_t h = 0;
  TargetSize(*g, &w, &h);
  ScreenPoint point{TruncateToInt32(xIn), TruncateToInt32(yIn)};
  // Surfaces are drawn unrotated; the screen follows the orientation.
  if (g->activeSurface < 0) point = UnorientPoint(point.x, point.y, w, h, ScreenOrientation());
  if (point.x < 0 || point.y < 0 || point.x >= w || point.y >= h) return 0;
  uint8_t pixel[4] = {0, 0, 0, 0};
  device::PixelStore(GL_PACK_ALIGNMENT, 4);
  // Both branches pack red into the low byte: a pixel of red 10, green 20, blue 30 gives 10 | 20
  // << 8 | 30 << 16 either way.
  if (g->bgraSupported) {
    // OpenGL rows count from the bottom: with h 480, point.y 0 reads row 479.
    device::ReadPixels(point.x, h - point.y - 1, 1, 1, GL_BGRA, pixel);
    return pixel[2] | pixel[1] << 8 | pixel[0] << 16;
  }
  device::ReadPixels(point.x, h - point.y - 1, 1, 1, GL_RGBA, pixel);
  return pixel[0] | pixel[1] << 8 | pixel[2] << 16;
}

// A size of zero or less empties the sprite and still reports success; the sprite's alpha mask is
// freed because its pixels change.
bool CopyScreenToSprite(double spriteIn, double xIn, double yIn, double widthIn, double heightIn) {
  const int32_t sprite = ScriptSprite(spriteIn);
  if (sprite < 0) return false;
  GraphicsState& g = *Graphics();
  // The bound texture is forgotten here and bound again at the end, so the render state's binding
  // holds again after the texture work.
  ForgetBoundTexture();
  SpriteSlot& slot = g.sprites[static_cast<size_t>(sprite)];
  slot.frameWidth = slot.frameHeight = 0;
  FreeAlphaMask(sprite);
  const int32_t x = TruncateToInt32(xIn);
  const int32_t y = TruncateToInt32(yIn);
  const int32_t w = TruncateToInt32(widthIn);
  const int32_t h = TruncateToInt32(heightIn);
  if (w <= 0 || h <= 0) {
    ReleaseSprite(sprite);
    return true;
  }
  if (!ImageSizeAllowed(w, h)) return false;
  const int32_t textureWidth = TextureSize(w);
  const int32_t textureHeight = TextureSize(h);
  // The texture is remade only when the padded size changes; otherwise the old one is overwritten
  // in place.
  if (slot.texture == 0 || slot.textureWidth != textureWidth || slot.textureHeight != textureHeight) {
    ReleaseSprite(sprite);
    slot.texture = device::NewTexture();
    device::BindTexture(slot.texture);
    device::TexParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
    device::TexParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
    device::TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    device::TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    DefineTexture(0, textureWidth, textureHeight, nullptr);
  } else {
    device::BindTexture(slot.texture);
  }
  SetSlotSize(slot, w, h);

  // The copy on the card needs stored alpha and no rotation; a surface is never rotated.
  const bool straight = g.activeSurface >= 0 || ScreenOrientation() == 0;
  if (FramebufferHasAlpha(g) && straight) {
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    TargetSize(g, &targetWidth, &targetHeight);
    // The source rectangle is given by its bottom edge: target height 480, y 0 and h 100 start at
    // row 380.
    device::CopyToTexture(x, targetHeight - y - h, w, h);
  } else {
    std::vector<uint8_t> region = ReadRegion(g, x, y, w, h);
    if (!FramebufferHasAlpha(g)) {
      // Without stored alpha, the key colour is what marks transparency.
      const auto key = static_cast<uint32_t>(g.spriteColourKey);
      for (size_t i = 0; i < region.size(); i += 4) {
        const uint32_t colour = region[i] | region[i + 1] << 8 | region[i + 2] << 16;
        // Example: with key 0xFF00FF, a pixel of red 255, green 0, blue 255 packs to 0xFF00FF and
        // gets alpha 0; every other pixel gets 255.
        region[i + 3] = colour == key ? 0 : 255;
      }
    }
    device::PixelStore(GL_UNPACK_ALIGNMENT, 4);
    device::PixelStore(GL_UNPACK_ROW_LENGTH, 0);
    device::TexSubImage(w, h, GL_RGBA, region.data());
  }
  RebindBoundTexture();
  return true;
}

void GrabBackdrop(int32_t n) {
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kBackdropCount) return;
  ForgetBoundTexture();
  const GLint limit = device::Integer(GL_MAX_TEXTURE_SIZE);
  const int32_t sw = g->screenWidth;
  const int32_t sh = g->screenHeight;
  // The tile side comes from the larger screen side, capped at the driver's texture limit.
  const int32_t tile = PowerOfTwoAtLeast(std::min<int32_t>(std::max(sw, sh), limit), 128);
  Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  // Tile counts round up and stop at kBackdropTiles; with tile 512, an 800 × 600 screen gives two
  // columns and two rows.
  const int32_t columns = std::min((sw + tile - 1) / tile, kBackdropTiles);
  const int32_t rows = std::min((sh + tile - 1) / tile, kBackdropTiles);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      uint32_t& texture = backdrop.tileTexture[column][row];
      // A tile texture of the same size is reused; any other is deleted and made again at tile ×
      // tile.
      if (texture != 0 && backdrop.tileTextureWidth[column][row] == tile &&
          backdrop.tileTextureHeight[column][row] == tile) {
        device::BindTexture(texture);
      } else {
        device::DeleteTexture(&texture);
        texture = device::NewTexture();
        device::BindTexture(texture);
        device::TexParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
        device::TexParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
        device::TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        device::TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        DefineTexture(0, tile, tile, nullptr);
      }
      const int32_t left = column * tile;
      const int32_t top = row * tile;
      // Edge tiles are partly filled: with tile 512 and width 800 the right column holds 288
      // columns of pixels.
      const int32_t width = std::min(tile, sw - left);
      const int32_t height = std::min(tile, sh - top);
      // Every tile is copied on the graphics card, the tile's bottom row onto texture row 0.
      device::CopyToTexture(left, sh - top - height, width, height);
      backdrop.tileTextureWidth[column][row] = backdrop.tileTextureHeight[column][row] = static_cast<int16_t>(tile);
      backdrop.tileImageWidth[column][row] = static_cast<int16_t>(width);
      backdrop.tileImageHeight[column][row] = static_cast<int16_t>(height);
    }
  }
  backdrop.columns = static_cast<int8_t>(columns);
  backdrop.rows = static_cast<int8_t>(rows);
  RebindBoundTexture();
}

// The screen always goes to backdrop 0.
void ScreenToBackdrop() { GrabBackdrop(0); }

bool ReadSpritePixels(int32_t sprite, ImageBuffer& image) {
  SpriteSlot* slot = SlotOf(sprite);
  if (slot == nullptr || slot->texture == 0 || slot->imageWidth <= 0 || slot->imageHeight <= 0) return false;
  ForgetBoundTexture();
  device::BindTexture(slot->texture);
  GLint width = 0;
  GLint height = 0;
  // The whole texture is read at the size OpenGL reports, then cut down to the picture.
  device::TextureSize(&width, &height);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  device::PixelStore(GL_PACK_ALIGNMENT, 4);
  device::PixelStore(GL_PACK_ROW_LENGTH, 0);
  if (!texels.empty()) device::ReadTexture(GL_RGBA, texels.data());
  RebindBoundTexture();
  if (!image.Resize(slot->imageWidth, slot->imageHeight)) return false;
  // Texture row 0 holds the picture's bottom row.
  for (int32_t y = 0; y < image.height; ++y) {
    // Texture rows run bottom first: with imageHeight 100, picture row 0 comes from texture row
    // 99; rows past the texture stay as Resize left them.
    const int32_t row = image.height - 1 - y;
    if (row >= height) continue;
    for (int32_t x = 0; x < std::min<int32_t>(image.width, width); ++x) {
      const uint8_t* in = texels.data() + (static_cast<size_t>(row) * width + x) * 4;
      std::copy(in, in + 4, image.Pixel(x, y));
    }
  }
  return true;
}

bool WriteSpriteFile(const RtString& file, double sprite) {
  ImageBuffer image;
  const int32_t slot = ScriptSprite(sprite);
  // A bad sprite, an empty one or a failed write all set kErrorNoSuchFile.
  if (slot < 0 || !ReadSpritePixels(slot, image) || !WriteImageFile(file.c_str(), image)) {
    SetLastError(kErrorNoSuchFile);
    return false;
  }
  return true;
}

bool WriteScreenFile(const RtString& file) {
  // A free sprite is borrowed for the copy and released whether or not the copy and read
  // succeeded.
  const int32_t sprite = GetFreeSprite();
  int32_t w = 0;
  int32_t h = 0;
  QueryScreenSize(&w, &h);
  ImageBuffer image;
  const bool read = sprite >= 0 && CopyScreenToSprite(sprite, 0, 0, w, h) && ReadSpritePixels(sprite, image);
  ReleaseSprite(sprite);
  // A screen picture is opaque, whatever alpha the drawing left in the colour buffer.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  if (!read || !WriteImageFile(file.c_str(), image)) {
    SetLastError(kErrorNoSuchFile);
    return false;
  }
  return true;
}

}  // namespace kvn
