// The draw queue: consecutive polygon batches and text lines that share a texture and state are
// gathered as one triangle list and drawn with a single glDrawArrays. Anything else that is about to
// change OpenGL state or read pixels calls FlushDraws first, so the queue always draws under the
// state it was filled with and every pixel comes out as if each piece had been drawn on its own.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "runtime/gfx/polygon_batch.h"

namespace kvn {

// What the triangles of one glDrawArrays share besides the global render state.
struct DrawKey {
  int32_t sprite = -1;   // the bound sprite; -1 untextured
  bool colours = false;  // per-vertex colours (and with them dithering and smooth shading)
  GLint filter = 0;      // filtering set on the texture, or 0 for the texture's own (text)
  bool operator==(const DrawKey&) const = default;
};

// Queues `count` vertices of a GL_TRIANGLE_FAN, GL_TRIANGLES or GL_TRIANGLE_STRIP as separate
// triangles in the order OpenGL takes them from that primitive. A key other than the queued one
// draws the queue first and sets the texture and filter up for the new key.
void QueueTriangles(const DrawKey& key, GLenum primitive, const PolygonVertex* vertices, int32_t count);
// Draws and empties the queue.
void FlushDraws();
// Empties the queue without drawing it (a new run starts without one).
void DropQueuedDraws();

}  // namespace kvn
