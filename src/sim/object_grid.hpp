#pragma once
// The objects of a match filed on a uniform grid over the map, so that "the nearest X within
// range" looks at the objects around the searcher instead of the whole list. The per-object
// pass builds it once and files each object anew after its turn (a turn moves only its own
// object and appends new ones), so every search sees the positions the plain scan would.
#include <cstdint>
#include <vector>

#include "sim/game_res.hpp"

namespace sim {

struct GridEntry {
  Vec2 pos;  // the object's position, kept equal to the stored one
  std::uint32_t index = 0;
};

struct ObjectGrid {
  float min = 0.0f;  // lower edge on both axes; points outside fall into the border cells
  float cell = 1.0f;
  int n = 0;                    // cells per side; 0 when the grid is not in use
  float largest_radius = 0.0f;  // of every object filed, by magnitude
  std::uint64_t filed = 0;      // the objects below this number that were alive are filed
  std::vector<std::vector<GridEntry>> buckets;
  std::vector<std::uint32_t> bucket_of;  // by object number; kNotFiled for the rest
  std::vector<std::uint32_t> slot_of;    // by object number: place within its bucket
  // The main bases and refineries filed, in list order: the depots a miner can deliver to.
  std::vector<std::uint32_t> depots;
};

inline constexpr std::uint32_t kNotFiled = 0xffffffffu;

// Files every alive object; keeps the buffers' memory for the next build.
void build_object_grid(ObjectGrid& grid, const MatchState& game);

// After the turn of object `index`: files its position anew and files the objects appended
// since the last call.
void refile_object(ObjectGrid& grid, const MatchState& game, std::uint64_t index);

int grid_cell_coord(const ObjectGrid& grid, float v);

// Calls visit(entry) for every entry filed in a cell that meets the square of half-side
// `half` around p.
template <typename F>
void visit_near(const ObjectGrid& grid, Vec2 p, float half, F&& visit) {
  const int x0 = grid_cell_coord(grid, p.x - half);
  const int x1 = grid_cell_coord(grid, p.x + half);
  const int z0 = grid_cell_coord(grid, p.z - half);
  const int z1 = grid_cell_coord(grid, p.z + half);
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      for (const GridEntry& e : grid.buckets[static_cast<std::size_t>(z * grid.n + x)]) visit(e);
    }
  }
}

}  // namespace sim
