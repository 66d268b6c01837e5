// The state of the 2D graphics: the sprite, font, backdrop and off-screen tables, the colour keys,
// the render state with its capability cache, the frame's clear flags, the draw queue, the polygon
// batch and the current font. The run context holds one; the engine registers it for its own life,
// and gfx reaches it through Graphics().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/base/sparse_table.h"
#include "runtime/gfx/gfx_types.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/image/image_decoders.h"

namespace kvn {

struct RenderState {
  float currentAlpha = 1.0f;                // also the alpha of the current colour (1, 1, 1, currentAlpha)
  std::array<float, 4> colour{1, 1, 1, 1};  // OpenGL's current colour, when colourKnown
  bool colourKnown = true;                  // a new context's current colour is white
  float alphaTestThreshold = 0.05f;         // >= 1: the alpha test is off
  bool linearFiltering = true;
  int32_t boundSprite = -1;     // -1: texturing off
  bool bindingInPlace = false;  // OpenGL holds what BindSprite(boundSprite) set up
  int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
  // The projection SetViewport set (column-major; the modelview is the identity between draws) and
  // the OpenGL viewport, which the rectangle shortcut maps corners through without asking OpenGL.
  std::array<double, 16> projection{};
  std::array<int32_t, 4> windowViewport{};
};

// Every capability the engine toggles has a slot: its last state sent to OpenGL, or unset.
constexpr int32_t kCachedCapabilities = 22;
constexpr int32_t kCapabilityUnset = -1;

// What the runtime last sent to OpenGL, so that a request for state already in place goes no further
// and nothing is read back. A new context starts with all of it unknown (-1).
struct SentState {
  std::array<int32_t, kCachedCapabilities> capabilities = [] {
    std::array<int32_t, kCachedCapabilities> flags{};
    flags.fill(kCapabilityUnset);
    return flags;
  }();
  int32_t blendSource = -1, blendDestination = -1;
  int32_t alphaFunction = -1;
  float alphaReference = -1;
  int32_t frontFace = -1, shadeModel = -1, perspectiveHint = -1, polygonSmoothHint = -1;
  // The viewport and projection: the OpenGL viewport, the orientation (-1 into a surface) and the
  // orthographic size; known once SetViewport has sent them.
  bool transformsKnown = false;
  std::array<int32_t, 4> viewport{};
  int32_t orientation = 0, orthoWidth = 0, orthoHeight = 0;
  // The clear colour and the scissor box, which a clear of part of the target puts back.
  bool clearColourKnown = false, scissorBoxKnown = false;
  bool secondUnitOff = false;  // texturing off on the second unit (nothing turns it on again)
  std::array<float, 4> clearColour{};
  std::array<int32_t, 4> scissorBox{};
};

// What the triangles of one queued draw share besides the global render state.
struct DrawKey {
  int32_t sprite = -1;   // the bound sprite; -1 untextured
  bool colours = false;  // per-vertex colours (and with them dithering and smooth shading)
  int32_t filter = 0;    // filtering set on the texture, or 0 for the texture's own (text)
  bool operator==(const DrawKey&) const = default;
};

// The draw queue: consecutive pieces that share a key, gathered as separate triangles.
struct DrawQueueState {
  std::vector<PolygonVertex> vertices;  // its full capacity once the first piece comes
  size_t count = 0;
  DrawKey key;
};

// The polygon batch between BeginPolygon and EndPolygon.
struct PolygonBatchState {
  std::vector<PolygonVertex> vertices;  // size() is the capacity
  int32_t count = 0;
  int32_t mode = 0;
  int32_t sprite = -1;
  float invTextureWidth = 0;
  float invTextureHeight = 0;
  int32_t imageHeight = 0;
  bool usesColours = false;
  bool restartPending = false;
};

// The run context holds one; the engine registers it for its own life (UseGraphics).
struct GraphicsState {
  // Sprite numbers index the sprite table, whose entries are made a page at a time as they are first
  // reached (a program uses a few of its 65537); an entry never moves.
  SparseTable<SpriteSlot, kSpriteTableSize> sprites;
  // Per sprite entry: the alpha mask that the pixel-exact collision tests read, made on demand.
  SparseTable<std::unique_ptr<uint8_t[]>, kSpriteTableSize> alphaMasks;
  std::array<FontSlot, kFontSlots> fonts{};
  int32_t spriteColourKey = kDefaultSpriteColourKey;
  int32_t fontColourKey = kDefaultFontColourKey;
  std::array<Backdrop, kBackdropCount> backdrops{};
  std::array<OffscreenSurface, kSurfaceCount> surfaces{};
  int32_t activeSurface = -1;  // -1: drawing goes to the screen
  int32_t alphaBits = -1;      // alpha bits of the window's framebuffer; -1 until first asked

  // The screen that drawing maps to: the window's picture size while a context is made, else 0.
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  bool clearEachFrame = true;     // the frame present clears the colour buffer
  bool clearDepthPending = true;  // and, once, the depth buffer
  // A depth or stencil test has been switched on: the screen and every surface drawn into from then
  // on have their depth buffers (they are made without).
  bool depthAndStencilWanted = false;
  bool bgraSupported = false;
  int32_t sampleBuffers = 0;  // of the window's framebuffer: nonzero when multisampled
  // The framebuffer that rectangle copies read textures through, made at the first, and the texture
  // attached to it with whether that made it complete.
  uint32_t blitFramebuffer = 0, blitTexture = 0;
  bool blitComplete = false;

  RenderState render;
  SentState sent;
  std::array<int32_t, kCachedCapabilities> capabilities = [] {
    std::array<int32_t, kCachedCapabilities> flags{};
    flags.fill(kCapabilityUnset);
    return flags;
  }();

  // The sampling parameters (minification, magnification, wrap s and t) set on each texture since it
  // was made, 0 for one not set, so that a parameter already in place is not sent again; a texture
  // deleted takes its entry along.
  std::unordered_map<uint32_t, std::array<int32_t, 4>> sampling;
  DrawQueueState queue;
  std::vector<SpriteSlot*> givenUp;  // slots whose texture gave up its storage to its flipped copy
  PolygonBatchState batch;
  int32_t currentFont = 0;
};

// The graphics state of the engine under way; null when there is none.
GraphicsState* Graphics();
// The engine's construction registers the run's state and its destruction hands back null.
void UseGraphics(GraphicsState* state);

}  // namespace kvn
