#include "sim/object_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/kinds.hpp"
#include "util/mathf.hpp"

namespace sim {

namespace {

// Wide enough that a scan of sight range looks at a handful of cells per side.
constexpr float kCell = 24.0f;
constexpr int kMaxSide = 256;

std::uint32_t bucket_at(const ObjectGrid& grid, Vec2 p) {
  return static_cast<std::uint32_t>(grid_cell_coord(grid, p.z) * grid.n +
                                    grid_cell_coord(grid, p.x));
}

void file(ObjectGrid& grid, const SimObject& o, std::uint64_t index) {
  const std::uint32_t b = bucket_at(grid, o.pos);
  std::vector<GridEntry>& bucket = grid.buckets[b];
  grid.bucket_of[index] = b;
  grid.slot_of[index] = static_cast<std::uint32_t>(bucket.size());
  bucket.push_back({o.pos, static_cast<std::uint32_t>(index)});
  grid.largest_radius = std::max(grid.largest_radius, std::fabs(o.radius));
}

bool is_depot(const SimObject& o) {
  return o.kind == kKindMainBase || o.kind == kKindRefinery;
}

void file_appended(ObjectGrid& grid, const MatchState& game) {
  const std::uint64_t count = game.objects.size();
  grid.bucket_of.resize(count, kNotFiled);
  grid.slot_of.resize(count, 0);
  for (std::uint64_t i = grid.filed; i < count; ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive) continue;
    file(grid, o, i);
    if (is_depot(o)) grid.depots.push_back(static_cast<std::uint32_t>(i));
  }
  grid.filed = count;
}

}  // namespace

int grid_cell_coord(const ObjectGrid& grid, float v) {
  return util::grid_index((v - grid.min) / grid.cell, grid.n);
}

void build_object_grid(ObjectGrid& grid, const MatchState& game) {
  grid.n = 0;
  grid.filed = 0;
  grid.largest_radius = 0.0f;
  grid.bucket_of.clear();
  grid.slot_of.clear();
  grid.depots.clear();
  for (std::vector<GridEntry>& bucket : grid.buckets) bucket.clear();
  // Object numbers are filed as 32 bits; a larger match is searched plainly.
  if (game.objects.size() >= std::numeric_limits<std::uint32_t>::max() / 2) return;
  const float h = game.half_size > 1.0f ? game.half_size : 300.0f;
  if (!std::isfinite(h)) return;
  grid.min = -h;
  grid.cell = std::max(kCell, 2.0f * h / static_cast<float>(kMaxSide));
  grid.n = std::clamp(util::sat_cast<int>(std::ceil(2.0f * h / grid.cell)), 1, kMaxSide);
  grid.buckets.resize(static_cast<std::size_t>(grid.n) * static_cast<std::size_t>(grid.n));
  file_appended(grid, game);
}

void refile_object(ObjectGrid& grid, const MatchState& game, std::uint64_t index) {
  if (grid.n == 0) return;
  if (index < grid.filed && grid.bucket_of[index] != kNotFiled) {
    const SimObject& o = game.objects[index];
    const std::uint32_t from = grid.bucket_of[index];
    const std::uint32_t slot = grid.slot_of[index];
    const std::uint32_t to = bucket_at(grid, o.pos);
    if (from == to) {
      grid.buckets[from][slot].pos = o.pos;
    } else {
      std::vector<GridEntry>& old = grid.buckets[from];
      old[slot] = old.back();
      grid.slot_of[old[slot].index] = slot;
      old.pop_back();
      grid.bucket_of[index] = kNotFiled;
      file(grid, o, index);
    }
  }
  file_appended(grid, game);
}

}  // namespace sim
