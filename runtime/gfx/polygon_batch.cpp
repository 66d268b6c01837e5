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

struct Batch {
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

Batch batch;

// Makes room for needed vertices; a failed growth empties the batch.
bool Reserve(int32_t needed) {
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

void Store(const PolygonVertex& vertex) { batch.vertices[static_cast<size_t>(batch.count++)] = vertex; }

}  // namespace

int32_t GrownVertexCapacity(int32_t capacity, int32_t needed) {
  if (needed <= capacity) return capacity;
  return needed <= 512 ? 512 : (needed / 128 + 1) * 128;
}

void ClearPolygonBatch() { batch = Batch(); }

void BeginPolygon(double sprite, double mode) {
  const int32_t n = TruncateToInt32(sprite);
  BindSprite(n);
  batch.count = 0;
  Reserve(1);
  batch.usesColours = false;
  batch.mode = TruncateToInt32(mode);
  batch.restartPending = false;
  const GraphicsState* g = Graphics();
  batch.sprite = g != nullptr ? g->render.boundSprite : -1;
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
  if (!Reserve(batch.count + (batch.restartPending ? 2 : 1))) return;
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
  const GraphicsState* g = Graphics();
  const float alpha = g != nullptr ? g->render.currentAlpha : 1.0f;
  if (g != nullptr && colour == g->spriteColourKey)
    vertex.colour[3] = 0;
  else
    vertex.colour[3] = alpha == 1.0f ? 255 : static_cast<uint8_t>(alpha * 255);
  if (batch.restartPending) {
    Store(vertex);
    batch.restartPending = false;
  }
  Store(vertex);
}

void NewPolygonStrip() {
  if (batch.count == 0 || batch.restartPending || !Reserve(batch.count + 1)) return;
  Store(batch.vertices[static_cast<size_t>(batch.count - 1)]);
  batch.restartPending = true;
}

void EndPolygon() {
  GLenum primitive = 0;
  switch (batch.mode) {
    case 0: primitive = GL_TRIANGLE_FAN; break;
    case 1: primitive = GL_TRIANGLES; break;
    case 2: primitive = GL_TRIANGLE_STRIP; break;
    default: return;
  }
  const GraphicsState* g = Graphics();
  if (batch.count == 0 || g == nullptr) return;
  // A global alpha below 1 reaches the vertices only through their colours.
  if (g->render.currentAlpha != 1.0f) batch.usesColours = true;
  DrawKey key;
  key.sprite = batch.sprite;  // the batch's own texture, whatever was drawn since BeginPolygon
  key.colours = batch.usesColours;
  if (batch.sprite >= 0) key.filter = g->render.linearFiltering ? GL_LINEAR : GL_NEAREST;
  if (primitive == GL_TRIANGLE_FAN && DrawRectangleDirectly(key, batch.vertices.data(), batch.count)) return;
  QueueTriangles(key, primitive, batch.vertices.data(), batch.count);
}

int32_t PolygonVertexCount() { return batch.count; }
const PolygonVertex* PolygonVertices() { return batch.vertices.data(); }
bool PolygonUsesColours() { return batch.usesColours; }

}  // namespace kvn
