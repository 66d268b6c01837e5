// Pathfinder: a unit walks across a maze to the far corner and back on the route that FindPath plans.
// Click a cell to build or break a wall; the route is planned again at once. Shows path finding over
// a grid of cell costs, the mouse, walls drawn as one polygon batch and the route drawn with lines.
#include "runtime/app/app.h"
#include "runtime/gfx/gfx.h"
#include "runtime/input/input.h"
#include "runtime/pathfind/pathfind.h"

namespace {

constexpr int kColumns = 20, kRows = 14, kCell = 32;  // the maze fills the screen above the status line
constexpr int kStep = 4;                              // pixels the unit walks a frame

// Colours are 0x00BBGGRR.
constexpr double kFloorColour = 0x302018, kWallTop = 0x70B0D0, kWallBottom = 0x305070;
constexpr double kRouteColour = 0x40FFFF, kUnitColour = 0x4040FF, kGoalColour = 0x40FF40, kHoverColour = 0xFFFFFF;

// clang-format off
const char* const kMaze[kRows] = {
    "####################",
    "#......#...........#",
    "#.####.#.#####.###.#",
    "#.#....#.....#...#.#",
    "#.#.######.#.###.#.#",
    "#.#......#.#...#.#.#",
    "#.######.#.###.#.#.#",
    "#......#.#...#.#...#",
    "######.#.###.#.###.#",
    "#......#...#.#...#.#",
    "#.########.#.###.#.#",
    "#.#.......#........#",
    "#...#####...####...#",
    "####################",
};
// clang-format on

struct Cell {
  int x, y;
};
constexpr Cell kCorners[2] = {{1, 1}, {18, 12}};

kvn::RtArray<double> Costs;   // [x][y]: 1 floor, 0 wall
kvn::RtArray<int32_t> Route;  // Route(i, 0), Route(i, 1): the cells from the unit's cell to the goal
int32_t RoutePoints = 0;
Cell Unit = kCorners[0];      // the cell the unit stands on or walks into
double UnitX = 0, UnitY = 0;  // the unit's top-left corner in pixels
int Goal = 1;                 // which corner the unit walks to
bool WasPressed = false;

bool IsWall(int x, int y) { return Costs(x, y) <= 0; }

void PlanRoute() {
  const Cell goal = kCorners[Goal];
  RoutePoints = kvn::FindPath(Costs, Route, 0.5, Unit.x, Unit.y, goal.x, goal.y);
}

// One vertical gradient quad as two triangles of the batch under way.
void AddQuad(double x, double y, double size, double top, double bottom) {
  kvn::AddPolygonVertex(x, y, 0, 0, top);
  kvn::AddPolygonVertex(x + size, y, 0, 0, top);
  kvn::AddPolygonVertex(x, y + size, 0, 0, bottom);
  kvn::AddPolygonVertex(x + size, y, 0, 0, top);
  kvn::AddPolygonVertex(x + size, y + size, 0, 0, bottom);
  kvn::AddPolygonVertex(x, y + size, 0, 0, bottom);
}

// A click toggles the wall of a cell; the corners and the cell the unit walks into stay floor.
void HandleMouse() {
  int32_t x = 0, y = 0, button1 = 0, button2 = 0;
  kvn::ReadMouse(&x, &y, &button1, &button2);
  const bool clicked = button1 != 0 && !WasPressed;
  WasPressed = button1 != 0;
  const int cx = x / kCell, cy = y / kCell;
  if (cx <= 0 || cy <= 0 || cx >= kColumns - 1 || cy >= kRows - 1) return;  // the border stays
  const double left = cx * kCell, top = cy * kCell, right = left + kCell - 1, bottom = top + kCell - 1;
  kvn::DrawLine(left, top, right, top, kHoverColour);  // the cell under the pointer
  kvn::DrawLine(right, top, right, bottom, kHoverColour);
  kvn::DrawLine(right, bottom, left, bottom, kHoverColour);
  kvn::DrawLine(left, bottom, left, top, kHoverColour);
  if (!clicked) return;
  for (const Cell& corner : kCorners)
    if (corner.x == cx && corner.y == cy) return;
  if (Unit.x == cx && Unit.y == cy) return;
  Costs(cx, cy) = IsWall(cx, cy) ? 1 : 0;
  PlanRoute();
}

// The unit walks to the centre of its cell; there it plans again and steps on along the route.
void MoveUnit() {
  const double targetX = Unit.x * kCell, targetY = Unit.y * kCell;
  if (UnitX != targetX || UnitY != targetY) {
    UnitX += UnitX < targetX ? kStep : UnitX > targetX ? -kStep : 0;
    UnitY += UnitY < targetY ? kStep : UnitY > targetY ? -kStep : 0;
    return;
  }
  if (Unit.x == kCorners[Goal].x && Unit.y == kCorners[Goal].y) Goal = 1 - Goal;
  PlanRoute();
  if (RoutePoints >= 2) Unit = {Route(1, 0), Route(1, 1)};
}

void DrawMaze() {
  kvn::BeginPolygon(-1, 1);  // separate triangles, untextured
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x)
      if (IsWall(x, y)) AddQuad(x * kCell, y * kCell, kCell, kWallTop, kWallBottom);
  kvn::EndPolygon();

  const Cell goal = kCorners[Goal];
  kvn::DrawRect(goal.x * kCell + 4, goal.y * kCell + 4, kCell - 8, kCell - 8, kGoalColour);

  // The route from the unit's centre through the centres of the cells still ahead.
  double fromX = UnitX + kCell / 2, fromY = UnitY + kCell / 2;
  for (int32_t i = 1; i < RoutePoints; ++i) {
    const double toX = Route(i, 0) * kCell + kCell / 2, toY = Route(i, 1) * kCell + kCell / 2;
    kvn::DrawLine(fromX, fromY, toX, toY, kRouteColour);
    fromX = toX;
    fromY = toY;
  }

  // The unit: a triangle fan around its centre.
  const double cx = UnitX + kCell / 2, cy = UnitY + kCell / 2;
  const double ring[][2] = {{0, -12}, {9, -9}, {12, 0}, {9, 9}, {0, 12}, {-9, 9}, {-12, 0}, {-9, -9}, {0, -12}};
  kvn::BeginPolygon(-1, 0);
  kvn::AddPolygonVertex(cx, cy, 0, 0, 0xFFFFFF);
  for (const auto& point : ring) kvn::AddPolygonVertex(cx + point[0], cy + point[1], 0, 0, kUnitColour);
  kvn::EndPolygon();
}

void DrawStatus() {
  const kvn::RtString text = RoutePoints >= 2
                                 ? kvn::RtString("CLICK A CELL: WALL ON OR OFF.  ROUTE ") + (RoutePoints - 1) + " STEPS"
                                 : kvn::RtString("NO WAY THROUGH: CLICK A WALL TO BREAK IT");
  kvn::PrintText(text, 8, kRows * kCell + 12, 0);
}

void SetProjectSettings() {
  kvn::ProjectSettings().screenWidth = 640;
  kvn::ProjectSettings().screenHeight = 480;
  kvn::ProjectSettings().frameRate = 60;
  kvn::AppId() = "Kelvane_Pathfinder";
}

double MainProgram() {
  kvn::SetFrameLimit(30);
  kvn::SetClearColour(kFloorColour);
  kvn::DimArray(Costs, kColumns, kRows);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) Costs(x, y) = kMaze[y][x] == '#' ? 0 : 1;
  UnitX = Unit.x * kCell;
  UnitY = Unit.y * kCell;
  PlanRoute();
  for (;;) {
    MoveUnit();
    DrawMaze();
    HandleMouse();
    DrawStatus();
    kvn::PresentFrame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const kvn::ProgramDefinition program{SetProjectSettings, MainProgram, nullptr};
  return kvn::ProgramEntry(argc, argv, program);
}
