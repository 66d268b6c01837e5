// The polygon batch: textured and coloured vertices gathered between BeginPolygon and EndPolygon
// and drawn from interleaved arrays, in one glDrawArrays call with the batches around it that share
// its texture and state.
#pragma once

#include <cstdint>

namespace kvn {

// 20 bytes, interleaved: position, texture coordinates, colour bytes.
struct PolygonVertex {
  float x, y, s, t;
  uint8_t colour[4];  // red, green, blue, alpha
};

// mode 0 triangle fan, 1 separate triangles, 2 triangle strip; others draw nothing. sprite -1:
// untextured.
void BeginPolygon(double sprite, double mode);
// (x, y) on the screen; with a sprite, (s, t) are pixels of its image from its top-left corner.
void AddPolygonVertex(double x, double y, double s, double t, double colour);
// Repeats the last vertex (and the next one) so that a new strip starts inside the same batch.
void NewPolygonStrip();
// Draws the batch (through the draw queue); it stays until the next BeginPolygon.
void EndPolygon();

// The batch as it stands, for tests, and the rule its storage grows by.
int32_t PolygonVertexCount();
const PolygonVertex* PolygonVertices();
bool PolygonUsesColours();
// The capacity after growing to hold needed vertices: 512 first, then the next multiple of 128
// above the need.
int32_t GrownVertexCapacity(int32_t capacity, int32_t needed);

}  // namespace kvn
