// Node: one search node of the path planner, and PlannerConfig: the record a planner is
// configured from. Both are plain data shared by the planner and its containers.
#pragma once

#include <cstdint>

namespace kvn {

struct Node {
  Node* parent = nullptr;  // the node this one was reached from; none for the start node
  int32_t x = 0;
  int32_t y = 0;
  float f = 0.0f;  // ordering key of the open list
  float g = 0.0f;  // cost of the best known path from the start to this cell
  // Owned by NodeHashTable: set exactly while the node is linked into a table (the last node of a
  // chain points at the table's end marker), so membership is known without walking a chain.
  Node* next = nullptr;
};

struct PlannerConfig {
  int32_t startX = 0;
  int32_t startY = 0;
  int32_t goalX = 0;
  int32_t goalY = 0;
  uint8_t diagonalFactor = 0;  // 1: a diagonal step costs the entered cell's cost x 1.4142137
  uint8_t diagonalMoves = 0;   // 1: the four diagonal neighbours are searched too
  int32_t poolSize = 0;        // nodes in the pool; 0 means width x height
  int32_t openCapacity = 0;    // capacity of the open list; 0 means width x height
  int32_t hashBits = 0;        // log2 of the closed table's bucket count
  float weight = 0.0f;         // heuristic weight, clamped to 0 ... 1
  int32_t width = 0;
  int32_t height = 0;
  const double* costs = nullptr;  // width x height cell costs, cell (x, y) at y x width + x
};

}  // namespace kvn
