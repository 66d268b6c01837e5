// The polygon batch: textured and coloured vertices gathered between BeginPolygon and EndPolygon
// and drawn from interleaved arrays, in one glDrawArrays call with the batches around it that share
// its texture and state. BeginPolygon, AddPolygonVertex, NewPolygonStrip and EndPolygon are in the graphics
// front door (gfx.h); here is the batch's vertex layout and what tests read of it.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"

namespace kvn {

// 20 bytes, interleaved: position, texture coordinates, colour bytes.
struct PolygonVertex {
  float x, y, s, t;
  uint8_t colour[4];  // red, green, blue, alpha
};


// The batch as it stands, for tests, and the rule its storage grows by.
int32_t PolygonVertexCount();
const PolygonVertex* PolygonVertices();
bool PolygonUsesColours();
// The capacity after growing to hold needed vertices: 512 first, then the next multiple of 128
// above the need.
int32_t GrownVertexCapacity(int32_t capacity, int32_t needed);

}  // namespace kvn
