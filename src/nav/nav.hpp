#pragma once
// Path search over the rock walls of a map: a grid of blocked cells, resumable flow fields
// shared by every ship heading for the same goal cell, and the straight-line wall tests.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "maps/map_def.hpp"
#include "nav/nav_grid.hpp"
#include "util/vec.hpp"

namespace nav {

using maps::WallSegment;
using util::Vec2;

inline constexpr std::size_t kFlowFieldCache = 24;
inline constexpr int kMaxWalk = 60;
// The largest clearance of find_path's line tests: a wall index for it serves every ship.
inline constexpr float kMaxLineClearance = 4.0f;

// The grid of a map of half-size `half` (already the effective one) with these walls; empty
// (n = 0) without walls.
NavGrid build_grid(float half, std::span<const WallSegment> walls);

// Distance from p to the segment a–b; a segment of squared length below 10^-6 counts as a.
float distance_to_segment(Vec2 p, Vec2 a, Vec2 b);

// True when some wall comes within `clearance` of the segment a–b.
bool segment_hits_wall(std::span<const WallSegment> walls, Vec2 a, Vec2 b, float clearance);

// Moves p out of every wall to at least the wall's radius + margin, in up to three passes.
Vec2 push_out_of_walls(std::span<const WallSegment> walls, Vec2 p, float margin);

// The walls filed by the cells of a coarse grid that they can reach, each cell's in list order,
// for pushing many points out of the same walls.
struct WallIndex {
  float min = 0.0f;
  float cell = 1.0f;
  int n = 0;                         // cells per side; 0 when not built
  float margin = 0.0f;               // the largest margin it serves
  std::vector<std::uint32_t> start;  // n × n + 1 offsets into `items`
  std::vector<std::uint32_t> items;
};

// Files `walls` for margins up to `margin` over the square of half-size `half`; keeps the
// buffers' memory.
void build_wall_index(WallIndex& index, std::span<const WallSegment> walls, float half,
                      float margin);

// The same point as the plain push, looking only at the walls filed near p.
Vec2 push_out_of_walls(std::span<const WallSegment> walls, const WallIndex& index, Vec2 p,
                       float margin);

// Grid cell of a world point, clamped into the grid (n must be above 0).
struct Cell {
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
Cell cell_of(const NavGrid& grid, Vec2 p);
Vec2 cell_centre(const NavGrid& grid, Cell c);

// What a ship remembers between path searches.
struct PathMemory {
  Vec2 waypoint;
  Vec2 path_goal;
  float replan_timer = 0.0f;
};

// Where to steer next and at which distance that point counts as reached.
struct SteerTarget {
  std::optional<Vec2> point;
  float arrival = 0.0f;
  friend bool operator==(const SteerTarget&, const SteerTarget&) = default;
};

// The mover as path search sees it.
struct Mover {
  Vec2 pos;
  float radius = 0.0f;
  float bob_phase = 0.0f;  // spreads the re-planning of ships over time
};

SteerTarget find_path(NavGrid& grid, std::span<const WallSegment> walls, const Mover& mover,
                      PathMemory& memory, std::optional<Vec2> destination, float arrival, float dt);

// The same, with the straight-line wall tests looking only at the walls `index` files along the
// line (when it serves the clearance in question; the plain test otherwise).
SteerTarget find_path(NavGrid& grid, std::span<const WallSegment> walls, const WallIndex* index,
                      const Mover& mover, PathMemory& memory, std::optional<Vec2> destination,
                      float arrival, float dt);

// The plain wall test's answer, looking only at the walls `index` files along a–b.
bool segment_hits_wall(std::span<const WallSegment> walls, const WallIndex& index, Vec2 a, Vec2 b,
                       float clearance);

// Search archive. A flow field's state after a given number of settling steps depends only on
// the grid's moves and the goal, so every search begun for a goal is also run, per thread and
// outside every match, in an archive that notes when each cell was settled and copies the open
// list every few hundred steps. A field that the match's cache dropped and is asked for again,
// or a cached field that must settle far more cells than it has, is then rebuilt to exactly the
// state the plain search from the goal would reach, from the nearest copy, instead of searching
// again. The archive never changes a result; it only saves time. Its memory is bounded (one
// search on the largest grid takes about 200 KB): the least recently used searches go first.
inline constexpr std::size_t kSearchArchiveDefault = std::size_t{32} << 20;
void set_search_archive_limit(std::size_t bytes);  // drops searches beyond it at once
std::size_t search_archive_limit();
std::size_t search_archive_bytes();  // what the archive holds now
// Off, path searches run plainly and the archive keeps what it holds (for comparing the two).
void set_search_archive_enabled(bool on);

// How much path-search work this thread has done since it started: for benchmarks and
// profiles only, never part of a match.
struct SearchWork {
  std::uint64_t misses = 0;        // searches that had to settle more cells
  std::uint64_t new_fields = 0;    // fields started from their goal (new or evicted goal)
  std::uint64_t pops = 0;          // entries taken from open lists
  std::uint64_t wall_tests = 0;    // straight-line wall tests
  std::uint64_t archive_runs = 0;  // searches the archive began at their goal
  std::uint64_t archive_pops = 0;  // the open-list entries of those (part of `pops`)
  std::uint64_t rebuilt = 0;       // fields put together from the archive
};
SearchWork search_work();

}  // namespace nav
