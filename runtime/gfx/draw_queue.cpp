// The draw queue. Pieces are stored as separate triangles in the vertex order that OpenGL itself
// takes from fans and strips, so that the rasteriser sees the very triangles it saw before; a full
// queue is drawn in the middle of a piece, which separate triangles allow.
#include "runtime/gfx/draw_queue.h"

#include <new>
#include <vector>

#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"

namespace kvn {
namespace {

// A title screen's text is about 3600 vertices; a larger frame draws in several lists.
constexpr size_t kQueueCapacity = 6144;

struct Queue {
  std::vector<PolygonVertex> vertices;  // kQueueCapacity once the first piece comes
  size_t count = 0;
  DrawKey key;
};

Queue queue;

// Appends one triangle, drawing a full queue first; false when there is no storage.
bool Append(const PolygonVertex& a, const PolygonVertex& b, const PolygonVertex& c) {
  if (queue.count + 3 > queue.vertices.size()) FlushDraws();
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
  return true;
}

}  // namespace

void QueueTriangles(const DrawKey& key, GLenum primitive, const PolygonVertex* v, int32_t count) {
  if (Graphics() == nullptr || count < 3) return;
  if (queue.count > 0 && !(queue.key == key)) FlushDraws();
  if (queue.count == 0) {
    if (SpriteSlot* slot = SlotOf(key.sprite)) RestoreTexture(*slot);  // these draws sample it
    BindSprite(key.sprite);
    if (key.filter != 0) ApplyFiltering();
    queue.key = key;
  }
  bool stored = true;
  switch (primitive) {
    case GL_TRIANGLE_FAN:
      for (int32_t i = 2; i < count && stored; ++i) stored = Append(v[0], v[i - 1], v[i]);
      break;
    case GL_TRIANGLE_STRIP:
      // Every second triangle is turned round, as OpenGL does, so all face the same way.
      for (int32_t i = 2; i < count && stored; ++i)
        stored = i % 2 == 0 ? Append(v[i - 2], v[i - 1], v[i]) : Append(v[i - 1], v[i - 2], v[i]);
      break;
    default:
      for (int32_t i = 2; i < count && stored; i += 3) stored = Append(v[i - 2], v[i - 1], v[i]);
      break;
  }
}

void FlushDraws() {
  if (queue.count == 0) return;
  const auto count = static_cast<GLsizei>(queue.count);
  queue.count = 0;  // first: the state switches below would draw the queue again
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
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

void DropQueuedDraws() { queue = Queue(); }

}  // namespace kvn
