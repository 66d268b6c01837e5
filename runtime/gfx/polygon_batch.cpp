// The polygon batch. The colour array is attached only when a vertex colour or a global alpha
// below 1 needs it, so plain white batches draw with texture coordinates alone; the batch is drawn
// through the draw queue, together with the pieces before and after it that share its state, unless
// it is a rectangle that a clear or a copy draws.
#include "runtime/gfx/polygon_batch.h"

#include <new>
#include <vector>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/rectangle_shortcut.h"
#include "runtime/gfx/render_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

constexpr int32_t kWhite = 0xFFFFFF;

using Batch = PolygonBatchState;

// Makes room for needed vertices; a failed growth empties the batch.
bool Reserve(Batch& batch, int32_t needed) {
  if (needed <= static_cast<int32_t>(batch.vertices.size())) return true;
  try {
    batch.vertices.resize(
        static_cast<size_t>(GrownVertexCapacity(static_cast<int32_t>(batch.vertices.size()), needed)));
  } catch (const std::bad_alloc&) {
    batch.count = 0;
    return false;
  }
  return true;
}

void Store(Batch& batch, const PolygonVertex& vertex) { batch.vertices[static_cast<size_t>(batch.count++)] = vertex; }

}  // namespace

int32_t GrownVertexCapacity(int32_t capacity, int32_t needed) {
  if (needed <= capacity) return capacity;
  return needed <= 512 ? 512 : (needed / 128 + 1) * 128;
}

void BeginPolygon(double sprite, double mode) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  Batch& batch = g->batch;
  const int32_t n = TruncateToInt32(sprite);
  BindSprite(n);
  batch.count = 0;
  Reserve(batch, 1);
  batch.usesColours = false;
  batch.mode = TruncateToInt32(mode);
  batch.restartPending = false;
  batch.sprite = g->render.boundSprite;
  batch.invTextureWidth = batch.invTextureHeight = 0;
  batch.imageHeight = 0;
  if (const SpriteSlot* slot = SlotOf(batch.sprite)) {
    // A slot that was never loaded has no texture size; its coordinates are never seen.
    if (slot->textureWidth > 0) batch.invTextureWidth = 1.0f / static_cast<float>(slot->textureWidth);
    if (slot->textureHeight > 0) batch.invTextureHeight = 1.0f / static_cast<float>(slot->textureHeight);
    batch.imageHeight = slot->imageHeight;
  }
}

void AddPolygonVertex(double x, double y, double s, double t, double colourIn) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  Batch& batch = g->batch;
  if (!Reserve(batch, batch.count + (batch.restartPending ? 2 : 1))) return;
  PolygonVertex vertex{static_cast<float>(x), static_cast<float>(y), 0, 0, {255, 255, 255, 255}};
  if (batch.sprite >= 0) {
    vertex.s = static_cast<float>(s) * batch.invTextureWidth;
    vertex.t = (static_cast<float>(batch.imageHeight) - static_cast<float>(t)) * batch.invTextureHeight;
  }
  const int32_t colour = TruncateToInt32(colourIn);
  if (colour != kWhite) {
    vertex.colour[0] = static_cast<uint8_t>(colour & 0xFF);
    vertex.colour[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    vertex.colour[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
    batch.usesColours = true;
  }
  const float alpha = g->render.currentAlpha;
  if (colour == g->spriteColourKey)
    vertex.colour[3] = 0;
  else
    vertex.colour[3] = alpha == 1.0f ? 255 : static_cast<uint8_t>(alpha * 255);
  if (batch.restartPending) {
    Store(batch, vertex);
    batch.restartPending = false;
  }
  Store(batch, vertex);
}

void NewPolygonStrip() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  Batch& batch = g->batch;
  if (batch.count == 0 || batch.restartPending || !Reserve(batch, batch.count + 1)) return;
  Store(batch, batch.vertices[static_cast<size_t>(batch.count - 1)]);
  batch.restartPending = true;
}

void EndPolygon() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  Batch& batch = g->batch;
  GLenum primitive = 0;
  switch (batch.mode) {
    case 0: primitive = GL_TRIANGLE_FAN; break;
    case 1: primitive = GL_TRIANGLES; break;
    case 2: primitive = GL_TRIANGLE_STRIP; break;
    default: return;
  }
  if (batch.count == 0) return;
  // A global alpha below 1 reaches the vertices only through their colours.
  if (g->render.currentAlpha != 1.0f) batch.usesColours = true;
  DrawKey key;
  key.sprite = batch.sprite;  // the batch's own texture, whatever was drawn since BeginPolygon
  key.colours = batch.usesColours;
  if (batch.sprite >= 0) key.filter = g->render.linearFiltering ? GL_LINEAR : GL_NEAREST;
  if (primitive == GL_TRIANGLE_FAN && DrawRectangleDirectly(key, batch.vertices.data(), batch.count)) return;
  QueueTriangles(key, primitive, batch.vertices.data(), batch.count);
}

int32_t PolygonVertexCount() { return Graphics() != nullptr ? Graphics()->batch.count : 0; }
const PolygonVertex* PolygonVertices() { return Graphics() != nullptr ? Graphics()->batch.vertices.data() : nullptr; }
bool PolygonUsesColours() { return Graphics() != nullptr && Graphics()->batch.usesColours; }

}  // namespace kvn
