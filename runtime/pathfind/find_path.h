// FindPath, the scripts' path-finding operation: declared in the path-finding front door (pathfind.h),
// which this header stands for inside the runtime. The search itself is AStarPlanner's (astar_planner.h).
#pragma once

#include "runtime/pathfind/pathfind.h"
