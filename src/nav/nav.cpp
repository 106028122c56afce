#include "nav/nav.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "util/mathf.hpp"

namespace nav {
namespace {

thread_local SearchWork work;

constexpr float kUnknown = std::numeric_limits<float>::max();
constexpr float kDiagonal = 1.4142f;
constexpr float kBlockedClearance = 3.0f;

float length(Vec2 v) {
  return std::sqrt(util::length_sq(v));
}

// v / |v|, or zero when 1 / |v| is not a finite positive number.
Vec2 unit_or_zero(Vec2 v) {
  const float len = length(v);
  const float inv = 1.0f / len;
  if (!(std::isfinite(inv) && inv > 0.0f)) return {};
  return {v.x / len, v.z / len};
}

struct Step {
  int dx;
  int dz;
  float cost;
};
constexpr Step kSteps[8] = {
    {1, 0, 1.0f},      {-1, 0, 1.0f},      {0, 1, 1.0f},       {0, -1, 1.0f},
    {1, 1, kDiagonal}, {1, -1, kDiagonal}, {-1, 1, kDiagonal}, {-1, -1, kDiagonal},
};

// The point of the segment a–b closest to p.
Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len_sq = util::length_sq(ab);
  if (len_sq < 1e-6f) return a;
  const float t = std::clamp(util::dot(p - a, ab) / len_sq, 0.0f, 1.0f);
  return a + ab * t;
}

// --- Open list: a binary min-heap on cost, kept in the exact order the search relies on. ---

// Puts `entry` into the hole at `pos`, lifting it while its parent costs more.
void lift(std::vector<OpenEntry>& heap, std::size_t pos, OpenEntry entry) {
  while (pos > 0) {
    const std::size_t parent = (pos - 1) / 2;
    if (!(heap[parent].cost > entry.cost)) break;
    heap[pos] = heap[parent];
    pos = parent;
  }
  heap[pos] = entry;
}

void heap_push(std::vector<OpenEntry>& heap, OpenEntry entry) {
  heap.push_back(entry);
  lift(heap, heap.size() - 1, entry);
}

// Takes the cheapest entry: the last entry goes to the root, sinks all the way down along the
// cheaper child (the second one on a tie) and is then lifted while its parent costs more.
OpenEntry heap_pop(std::vector<OpenEntry>& heap) {
  const OpenEntry top = heap.front();
  const OpenEntry last = heap.back();
  heap.pop_back();
  const std::size_t end = heap.size();
  if (end == 0) return top;
  std::size_t pos = 0;
  std::size_t child = 1;
  while (end >= 2 && child <= end - 2) {
    child += static_cast<std::size_t>(heap[child].cost >= heap[child + 1].cost);
    heap[pos] = heap[child];
    pos = child;
    child = 2 * pos + 1;
  }
  if (child == end - 1) {
    heap[pos] = heap[child];
    pos = child;
  }
  lift(heap, pos, last);
  return top;
}

// --- Flow fields ---

void reset_field(FlowField& field, std::uint64_t cells, std::uint64_t goal) {
  field.cost.assign(cells, kUnknown);
  field.settled.assign(cells, 0);
  field.open.clear();
  field.goal = goal;
  field.cost[goal] = 0.0f;
  field.open.push_back({static_cast<std::uint32_t>(goal), 0.0f});
}

// What the archive notes while it runs a search: when each cell was settled, and a copy of the
// open list every kMarkEvery steps.
constexpr std::uint32_t kMarkEvery = 256;

struct ArchivedSearch {
  FlowField field;                          // the search as far as the archive ran it
  std::vector<std::uint32_t> settled_at;    // the step (from 1) that settled each cell; 0: not yet
  std::uint32_t steps = 0;                  // open-list entries taken so far
  std::vector<std::uint32_t> mark_steps;    // open-list copies after these many steps, ascending
  std::vector<std::size_t> mark_start;      // where each copy starts in `marks`
  std::vector<std::uint32_t> mark_settled;  // cells settled at each copy
  std::vector<OpenEntry> marks;
  std::uint32_t settled = 0;  // cells settled so far
  std::uint64_t used = 0;     // the archive's clock at the last use
  std::size_t bytes = 0;      // memory held, as last counted
};

// Dijkstra from the goal, resumed until `target` is settled or nothing is left to settle. With
// a search of the archive it also notes what the archive keeps; the search itself is the same.
template <bool kArchive>
void settle_until(FlowField& field, const NavGrid& grid, std::uint64_t target,
                  ArchivedSearch* archived) {
  const auto n = static_cast<std::int64_t>(grid.n);
  std::int64_t offset[8];
  for (int i = 0; i < 8; ++i) offset[i] = kSteps[i].dz * n + kSteps[i].dx;
  const std::uint8_t* moves = grid.moves.data();
  std::uint8_t* settled = field.settled.data();
  float* cost = field.cost.data();
  std::uint64_t pops = 0;
  while (!settled[target] && !field.open.empty()) {
    if constexpr (kArchive) {
      if (archived->steps % kMarkEvery == 0) {
        archived->mark_steps.push_back(archived->steps);
        archived->mark_start.push_back(archived->marks.size());
        archived->mark_settled.push_back(archived->settled);
        archived->marks.insert(archived->marks.end(), field.open.begin(), field.open.end());
      }
      ++archived->steps;
    }
    ++pops;
    const OpenEntry entry = heap_pop(field.open);
    if (settled[entry.cell] || entry.cost > cost[entry.cell]) continue;
    settled[entry.cell] = 1;
    if constexpr (kArchive) {
      archived->settled_at[entry.cell] = archived->steps;
      ++archived->settled;
    }
    for (unsigned m = moves[entry.cell]; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      const auto index =
          static_cast<std::uint32_t>(static_cast<std::int64_t>(entry.cell) + offset[i]);
      if (settled[index]) continue;
      const float next = entry.cost + kSteps[i].cost;
      if (cost[index] > next) {
        cost[index] = next;
        heap_push(field.open, {index, next});
      }
    }
  }
  work.pops += pops;
  if constexpr (kArchive) work.archive_pops += pops;
}

void expand_toward(FlowField& field, const NavGrid& grid, std::uint64_t target) {
  settle_until<false>(field, grid, target, nullptr);
}

// --- Search archive ---

struct Archive {
  bool enabled = true;
  std::size_t limit = kSearchArchiveDefault;
  std::uint64_t n = 0;
  std::vector<std::uint8_t> moves;  // the grid its searches were run on
  std::vector<ArchivedSearch> searches;
  std::size_t bytes = 0;
  std::uint64_t clock = 0;
};

thread_local Archive archive;

std::size_t bytes_of(const ArchivedSearch& a) {
  return a.field.cost.capacity() * sizeof(float) + a.field.settled.capacity() +
         a.field.open.capacity() * sizeof(OpenEntry) +
         a.settled_at.capacity() * sizeof(std::uint32_t) +
         a.mark_steps.capacity() * sizeof(std::uint32_t) +
         a.mark_start.capacity() * sizeof(std::size_t) +
         a.mark_settled.capacity() * sizeof(std::uint32_t) +
         a.marks.capacity() * sizeof(OpenEntry) + sizeof(ArchivedSearch);
}

// Drops the least recently used searches until the archive fits its limit.
void trim_archive() {
  auto& all = archive.searches;
  while (archive.bytes > archive.limit && !all.empty()) {
    const auto oldest = std::min_element(
        all.begin(), all.end(),
        [](const ArchivedSearch& x, const ArchivedSearch& y) { return x.used < y.used; });
    archive.bytes -= std::min(archive.bytes, oldest->bytes);
    if (oldest != all.end() - 1) *oldest = std::move(all.back());
    all.pop_back();
  }
}

// The archived search for a goal on this grid, or null. The searches of another grid are
// dropped first.
ArchivedSearch* find_archived(const NavGrid& grid, std::uint64_t goal) {
  if (archive.n != grid.n || archive.moves != grid.moves) {
    archive.searches.clear();
    archive.bytes = 0;
    archive.n = grid.n;
    archive.moves = grid.moves;
  }
  ++archive.clock;
  for (ArchivedSearch& a : archive.searches) {
    if (a.field.goal == goal) {
      a.used = archive.clock;
      return &a;
    }
  }
  return nullptr;
}

// The same, begun when there is none.
ArchivedSearch& archived_search(const NavGrid& grid, std::uint64_t goal) {
  if (ArchivedSearch* found = find_archived(grid, goal)) return *found;
  ++work.archive_runs;
  auto& all = archive.searches;
  // A full archive hands the memory of its least recently used search to the new one.
  const bool full = !all.empty() && archive.bytes + all.front().bytes > archive.limit;
  ArchivedSearch& a =
      full ? *std::min_element(
                 all.begin(), all.end(),
                 [](const ArchivedSearch& x, const ArchivedSearch& y) { return x.used < y.used; })
           : all.emplace_back();
  archive.bytes -= std::min(archive.bytes, a.bytes);
  a.bytes = 0;
  reset_field(a.field, grid.n * grid.n, goal);
  a.settled_at.assign(grid.n * grid.n, 0);
  a.steps = 0;
  a.settled = 0;
  a.mark_steps.clear();
  a.mark_start.clear();
  a.mark_settled.clear();
  a.marks.clear();
  a.used = archive.clock;
  a.bytes = bytes_of(a);
  archive.bytes += a.bytes;
  return a;
}

// The step of archived search `a` at which the plain search toward `target` stops: the one
// settling it, or the last when the archive ran out of cells before.
std::uint32_t stop_step(const ArchivedSearch& a, std::uint64_t target) {
  return a.field.settled[target] ? a.settled_at[target] : a.steps;
}

// The copy of the open list at or before `step`.
std::size_t mark_before(const ArchivedSearch& a, std::uint32_t step) {
  return static_cast<std::size_t>(std::upper_bound(a.mark_steps.begin(), a.mark_steps.end(), step) -
                                  a.mark_steps.begin() - 1);
}

// Puts into `field` the state of the plain search of `a` after `wanted` steps; `target` is the
// cell whose settling ends the search at that step.
void rebuild(FlowField& field, const NavGrid& grid, const ArchivedSearch& a, std::uint32_t wanted,
             std::uint64_t target) {
  ++work.rebuilt;
  field.goal = a.field.goal;
  if (wanted == a.steps) {
    field.cost = a.field.cost;
    field.settled = a.field.settled;
    field.open = a.field.open;
    return;
  }
  // From the last copy at or before the step wanted: the cells settled by then have their final
  // costs; every other cell reached has its cost as an entry of the open list (the cheapest of
  // its entries), since each lowering of a cost pushes an entry and an unsettled cell's
  // cheapest entry is never taken.
  const std::size_t mark = mark_before(a, wanted);
  const std::uint32_t at = a.mark_steps[mark];
  const std::size_t cells = a.settled_at.size();
  field.cost.resize(cells);
  field.settled.resize(cells);
  const std::uint32_t* __restrict settled_at = a.settled_at.data();
  const float* __restrict final_cost = a.field.cost.data();
  float* __restrict cost = field.cost.data();
  std::uint8_t* __restrict settled = field.settled.data();
  // Two plain passes over the whole grid without a jump per cell, which the compiler turns into
  // vector code (settled at a step in 1..at).
  for (std::size_t i = 0; i < cells; ++i) {
    const float final = final_cost[i];
    cost[i] = settled_at[i] - 1u < at ? final : kUnknown;
  }
  for (std::size_t i = 0; i < cells; ++i) {
    settled[i] = static_cast<std::uint8_t>(settled_at[i] - 1u < at);
  }
  const std::size_t end = mark + 1 < a.mark_start.size() ? a.mark_start[mark + 1] : a.marks.size();
  field.open.assign(a.marks.begin() + static_cast<std::ptrdiff_t>(a.mark_start[mark]),
                    a.marks.begin() + static_cast<std::ptrdiff_t>(end));
  for (const OpenEntry& e : field.open) cost[e.cell] = std::min(cost[e.cell], e.cost);
  // The rest is the plain search's own steps.
  expand_toward(field, grid, target);
}

// Runs archived search `a` up to `target`, keeping the archive's memory count.
void advance(ArchivedSearch& a, const NavGrid& grid, std::uint64_t target) {
  if (a.field.settled[target] || a.field.open.empty()) return;
  archive.bytes -= std::min(archive.bytes, a.bytes);
  settle_until<true>(a.field, grid, target, &a);
  a.bytes = bytes_of(a);
  archive.bytes += a.bytes;
}

// A fresh field for `goal`, settled as the plain search settles it toward `target`.
void fresh_from_archive(FlowField& field, const NavGrid& grid, std::uint64_t goal,
                        std::uint64_t target) {
  ArchivedSearch& a = archived_search(grid, goal);
  advance(a, grid, target);
  rebuild(field, grid, a, stop_step(a, target), target);
  trim_archive();
}

// Rebuilding a field costs about as much as settling this many more cells.
constexpr std::uint32_t kRebuildCells = 600;

// A cached field that must settle more cells: when the archive is far ahead of it, rebuilt from
// there; otherwise left to its own steps. Returns whether it was rebuilt.
bool catch_up_from_archive(FlowField& field, const NavGrid& grid, std::uint64_t target) {
  ArchivedSearch* a = find_archived(grid, field.goal);
  if (a == nullptr) return false;
  advance(*a, grid, target);
  if (a->mark_steps.empty()) return false;
  const std::uint32_t wanted = stop_step(*a, target);
  const std::uint32_t ahead = a->mark_settled[mark_before(*a, wanted)];
  std::uint32_t have = 0;
  for (const std::uint8_t s : field.settled) have += s;
  if (ahead < have + kRebuildCells) return false;
  rebuild(field, grid, *a, wanted, target);
  trim_archive();
  return true;
}

// Which steps the search may take from each cell.
std::vector<std::uint8_t> allowed_moves(const std::vector<std::uint8_t>& blocked, std::int64_t n) {
  std::vector<std::uint8_t> moves(blocked.size(), 0);
  auto free_at = [&](std::int64_t x, std::int64_t z) {
    return x >= 0 && z >= 0 && x < n && z < n && !blocked[z * n + x];
  };
  for (std::int64_t z = 0; z < n; ++z) {
    for (std::int64_t x = 0; x < n; ++x) {
      std::uint8_t m = 0;
      for (int i = 0; i < 8; ++i) {
        const Step& s = kSteps[i];
        if (!free_at(x + s.dx, z + s.dz)) continue;
        // Never cut a wall's corner.
        if (s.dx != 0 && s.dz != 0 && (!free_at(x + s.dx, z) || !free_at(x, z + s.dz))) continue;
        m |= static_cast<std::uint8_t>(1u << i);
      }
      moves[z * n + x] = m;
    }
  }
  return moves;
}

// The cached field for a goal cell, moved to the front and settled as far as `target`; a new
// one when there is none, which takes the place (and the memory) of the least recently used
// field when the cache is full.
FlowField& field_toward(NavGrid& grid, std::uint64_t goal, std::uint64_t target) {
  auto& fields = grid.flow_fields;
  const auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const FlowField& f) { return f.goal == goal; });
  if (found != fields.end()) {
    std::rotate(fields.begin(), found, found + 1);
    FlowField& field = fields.front();
    if (field.settled[target]) return field;
    ++work.misses;
    if (!archive.enabled || archive.limit == 0 || !catch_up_from_archive(field, grid, target)) {
      expand_toward(field, grid, target);
    }
    return field;
  }
  ++work.new_fields;
  ++work.misses;
  FlowField fresh;
  if (fields.size() >= kFlowFieldCache) {
    fresh = std::move(fields.back());
    fields.pop_back();
  }
  if (archive.enabled && archive.limit > 0) {
    fresh_from_archive(fresh, grid, goal, target);
  } else {
    reset_field(fresh, grid.n * grid.n, goal);
    expand_toward(fresh, grid, target);
  }
  fields.insert(fields.begin(), std::move(fresh));
  if (fields.size() > kFlowFieldCache) fields.resize(kFlowFieldCache);
  return fields.front();
}

std::uint64_t index_of(const NavGrid& grid, Cell c) {
  return c.z * grid.n + c.x;
}

// The nearest free cell to a blocked goal, in square rings around it; the goal itself when
// the grid has none.
Cell nearest_free(const NavGrid& grid, Cell goal) {
  const auto n = static_cast<std::int64_t>(grid.n);
  const auto gx = static_cast<std::int64_t>(goal.x);
  const auto gz = static_cast<std::int64_t>(goal.z);
  auto free_at = [&](std::int64_t x, std::int64_t z) {
    return x >= 0 && z >= 0 && x < n && z < n && !grid.blocked[z * n + x];
  };
  for (std::int64_t k = 1; k < n; ++k) {
    for (std::int64_t z = gz - k; z <= gz + k; ++z) {
      if (z < 0 || z >= n) continue;
      if (z == gz - k || z == gz + k) {
        for (std::int64_t x = gx - k; x <= gx + k; ++x) {
          if (free_at(x, z)) return {static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(z)};
        }
      } else {
        if (free_at(gx - k, z))
          return {static_cast<std::uint64_t>(gx - k), static_cast<std::uint64_t>(z)};
        if (free_at(gx + k, z))
          return {static_cast<std::uint64_t>(gx + k), static_cast<std::uint64_t>(z)};
      }
    }
  }
  return goal;
}

// Below this many walls the plain line test is the faster one (the plain test takes about
// 2 ns a wall, the walk through the index's cells about 75 ns a line).
constexpr std::size_t kIndexedLineWalls = 40;

// The straight-line wall test, through the index when there is one and it pays.
bool hits_wall(std::span<const WallSegment> walls, const WallIndex* index, Vec2 a, Vec2 b,
               float clearance) {
  return index != nullptr && walls.size() >= kIndexedLineWalls
             ? segment_hits_wall(walls, *index, a, b, clearance)
             : segment_hits_wall(walls, a, b, clearance);
}

// Steps 7 of the search: where a ship in cell `start` should head for on the field to `goal`.
Vec2 choose_waypoint(const NavGrid& grid, std::span<const WallSegment> walls,
                     const WallIndex* index, const FlowField& field, Vec2 pos, Vec2 destination,
                     float clearance, Cell start, Cell goal) {
  const auto n = static_cast<std::int64_t>(grid.n);
  auto cost_at = [&](std::int64_t x, std::int64_t z) { return field.cost[z * n + x]; };
  auto inside = [&](std::int64_t x, std::int64_t z) { return x >= 0 && z >= 0 && x < n && z < n; };
  const auto sx = static_cast<std::int64_t>(start.x);
  const auto sz = static_cast<std::int64_t>(start.z);

  if (field.cost[index_of(grid, start)] == kUnknown) {
    // Cut off from the goal: head for the cheapest reached cell close by, else straight on.
    std::optional<Cell> best;
    float best_cost = kUnknown;
    for (std::int64_t z = sz - 2; z <= sz + 2; ++z) {
      for (std::int64_t x = sx - 2; x <= sx + 2; ++x) {
        if (!inside(x, z)) continue;
        const float c = cost_at(x, z);
        if (c < best_cost) {
          best_cost = c;
          best = Cell{static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(z)};
        }
      }
    }
    return best ? cell_centre(grid, *best) : destination;
  }

  Cell cur = start;
  bool seen = false;
  Vec2 last_seen;
  for (int moves = 0; moves < kMaxWalk; ++moves) {
    if (cur == goal) {
      if (!hits_wall(walls, index, pos, destination, clearance)) return destination;
      return seen ? last_seen : cell_centre(grid, goal);
    }
    const auto cx = static_cast<std::int64_t>(cur.x);
    const auto cz = static_cast<std::int64_t>(cur.z);
    Cell best = cur;
    float best_cost = cost_at(cx, cz);
    for (std::int64_t z = cz - 1; z <= cz + 1; ++z) {
      for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
        if ((x == cx && z == cz) || !inside(x, z)) continue;
        const float c = cost_at(x, z);
        if (c < best_cost) {
          best_cost = c;
          best = Cell{static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(z)};
        }
      }
    }
    if (best == cur) return seen ? last_seen : cell_centre(grid, cur);
    cur = best;
    const Vec2 centre = cell_centre(grid, cur);
    if (!hits_wall(walls, index, pos, centre, clearance)) {
      last_seen = centre;
      seen = true;
    } else if (seen) {
      return last_seen;
    }
  }
  return seen ? last_seen : cell_centre(grid, cur);
}

}  // namespace

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  return length(p - closest_on_segment(p, a, b));
}

NavGrid build_grid(float half, std::span<const WallSegment> walls) {
  NavGrid grid;
  grid.half = half;
  if (walls.empty()) return grid;
  const float span = 2.0f * half;
  const float cell = std::max(span / 130.0f, 5.0f);
  const auto n = util::sat_cast<std::uint64_t>(std::ceil(span / cell));
  grid.n = n;
  grid.cell = cell;
  grid.blocked.assign(n * n, 0);
  for (std::uint64_t z = 0; z < n; ++z) {
    for (std::uint64_t x = 0; x < n; ++x) {
      const Vec2 c = cell_centre(grid, {x, z});
      float clearance = std::numeric_limits<float>::infinity();
      for (const WallSegment& w : walls) {
        const float d = distance_to_segment(c, w.a, w.b) - w.radius;
        if (d < clearance) clearance = d;  // a NaN distance takes no part
      }
      if (clearance < kBlockedClearance) grid.blocked[z * n + x] = 1;
    }
  }
  grid.moves = allowed_moves(grid.blocked, static_cast<std::int64_t>(n));
  return grid;
}

namespace {

// Whether wall w comes within `clearance` of the segment a–b.
bool wall_near_segment(const WallSegment& w, Vec2 a, Vec2 b, float clearance) {
  const Vec2 p1 = w.a;
  const Vec2 p2 = w.b;
  const float reach = w.radius + clearance;
  if (std::min(p1.x, p2.x) - reach > std::max(a.x, b.x) ||
      std::min(a.z, b.z) > std::max(p1.z, p2.z) + reach ||
      std::min(a.x, b.x) > std::max(p1.x, p2.x) + reach ||
      std::min(p1.z, p2.z) - reach > std::max(a.z, b.z)) {
    return false;
  }
  const Vec2 d = b - a;
  const Vec2 e = p2 - p1;
  const float den = d.x * e.z - d.z * e.x;
  bool crossing = false;
  if (std::fabs(den) > 1e-6f) {
    const Vec2 f = p1 - a;
    const float t = (f.x * e.z - f.z * e.x) / den;
    const float u = (f.x * d.z - f.z * d.x) / den;
    crossing = t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
  }
  const float distance =
      crossing ? 0.0f
               : std::min(std::min(distance_to_segment(a, p1, p2), distance_to_segment(b, p1, p2)),
                          std::min(distance_to_segment(p1, a, b), distance_to_segment(p2, a, b)));
  const float gap = distance - w.radius;
  return gap <= clearance || std::isnan(gap);
}

}  // namespace

bool segment_hits_wall(std::span<const WallSegment> walls, Vec2 a, Vec2 b, float clearance) {
  ++work.wall_tests;
  for (const WallSegment& w : walls) {
    if (wall_near_segment(w, a, b, clearance)) return true;
  }
  return false;
}

namespace {

// How far a point may drift from where its walls were looked up before they are looked up
// again.
constexpr float kWallSlack = 2.0f;

int wall_coord(const WallIndex& index, float v) {
  return util::grid_index((v - index.min) / index.cell, index.n);
}

// The walls filed in the cell of p.
std::span<const std::uint32_t> walls_near(const WallIndex& index, Vec2 p) {
  const auto c =
      static_cast<std::size_t>(wall_coord(index, p.z) * index.n + wall_coord(index, p.x));
  return {index.items.data() + index.start[c], index.items.data() + index.start[c + 1]};
}

// One wall's push of the plain pass; returns whether p moved.
bool push_out_of_wall(const WallSegment& w, Vec2& p, float margin) {
  const Vec2 q = closest_on_segment(p, w.a, w.b);
  const Vec2 away = p - q;
  const float d = length(away);
  const float reach = w.radius + margin;
  if (!(reach > d)) return false;
  p = d > 1e-4f ? Vec2{q.x + away.x * reach / d, q.z + away.z * reach / d} : Vec2{q.x + reach, q.z};
  return true;
}

}  // namespace

Vec2 push_out_of_walls(std::span<const WallSegment> walls, Vec2 p, float margin) {
  for (int pass = 0; pass < 3; ++pass) {
    bool moved = false;
    for (const WallSegment& w : walls) moved |= push_out_of_wall(w, p, margin);
    if (!moved) break;
  }
  return p;
}

void build_wall_index(WallIndex& index, std::span<const WallSegment> walls, float half,
                      float margin) {
  index.n = 0;
  index.items.clear();
  index.start.clear();
  index.margin = margin;
  if (!std::isfinite(half) || !(half > 0.0f) || !std::isfinite(margin) || !(margin >= 0.0f) ||
      walls.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return;
  }
  for (const WallSegment& w : walls) {
    if (!std::isfinite(w.a.x) || !std::isfinite(w.a.z) || !std::isfinite(w.b.x) ||
        !std::isfinite(w.b.z) || !std::isfinite(w.radius)) {
      return;  // such walls are pushed out of plainly
    }
  }
  constexpr int kMaxSide = 64;
  index.min = -half;
  index.cell = std::max(2.0f * half / static_cast<float>(kMaxSide), 8.0f);
  index.n = std::clamp(util::sat_cast<int>(std::ceil(2.0f * half / index.cell)), 1, kMaxSide);
  const auto cells = static_cast<std::size_t>(index.n) * static_cast<std::size_t>(index.n);
  // A wall reaches a point within its radius + margin; a point looked up may drift by the
  // slack; a unit spare for rounding.
  auto box = [&](const WallSegment& w, int& x0, int& x1, int& z0, int& z1) {
    const float e = std::fabs(w.radius) + margin + kWallSlack + 1.0f;
    x0 = wall_coord(index, std::min(w.a.x, w.b.x) - e);
    x1 = wall_coord(index, std::max(w.a.x, w.b.x) + e);
    z0 = wall_coord(index, std::min(w.a.z, w.b.z) - e);
    z1 = wall_coord(index, std::max(w.a.z, w.b.z) + e);
  };
  index.start.assign(cells + 1, 0);
  for (const WallSegment& w : walls) {
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    box(w, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) ++index.start[static_cast<std::size_t>(z * index.n + x) + 1];
    }
  }
  for (std::size_t c = 0; c < cells; ++c) index.start[c + 1] += index.start[c];
  index.items.resize(index.start[cells]);
  std::vector<std::uint32_t> cursor(index.start.begin(), index.start.end() - 1);
  for (std::size_t i = 0; i < walls.size(); ++i) {
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    box(walls[i], x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        index.items[cursor[static_cast<std::size_t>(z * index.n + x)]++] =
            static_cast<std::uint32_t>(i);
      }
    }
  }
}

Vec2 push_out_of_walls(std::span<const WallSegment> walls, const WallIndex& index, Vec2 p,
                       float margin) {
  if (index.n == 0 || !(margin <= index.margin) || !std::isfinite(p.x) || !std::isfinite(p.z)) {
    return push_out_of_walls(walls, p, margin);
  }
  // What the plain passes do from wall `from` of pass `pass` on.
  auto plain_rest = [&](int pass, std::size_t from, bool moved) {
    for (; pass < 3; ++pass, from = 0, moved = false) {
      for (std::size_t j = from; j < walls.size(); ++j)
        moved |= push_out_of_wall(walls[j], p, margin);
      if (!moved) break;
    }
    return p;
  };
  for (int pass = 0; pass < 3; ++pass) {
    bool moved = false;
    Vec2 origin = p;
    std::span<const std::uint32_t> near = walls_near(index, origin);
    std::size_t k = 0;
    while (k < near.size()) {
      const std::uint32_t i = near[k++];
      if (!push_out_of_wall(walls[i], p, margin)) continue;
      moved = true;
      const Vec2 drift = p - origin;
      if (std::max(std::fabs(drift.x), std::fabs(drift.z)) <= kWallSlack) continue;
      if (!std::isfinite(p.x) || !std::isfinite(p.z)) return plain_rest(pass, i + 1, true);
      // Only the walls after this one are left in this pass.
      origin = p;
      near = walls_near(index, origin);
      k = static_cast<std::size_t>(std::upper_bound(near.begin(), near.end(), i) - near.begin());
    }
    if (!moved) break;
  }
  return p;
}

bool segment_hits_wall(std::span<const WallSegment> walls, const WallIndex& index, Vec2 a, Vec2 b,
                       float clearance) {
  // Far outside the map the rounding of the distances could outgrow the spare unit that walls
  // are filed with; such lines (and broken numbers) take the plain test.
  constexpr float kFar = 1e4f;
  if (index.n == 0 || !(clearance <= index.margin) || !(std::fabs(a.x) <= kFar) ||
      !(std::fabs(a.z) <= kFar) || !(std::fabs(b.x) <= kFar) || !(std::fabs(b.z) <= kFar)) {
    return segment_hits_wall(walls, a, b, clearance);
  }
  ++work.wall_tests;
  // Each wall is tested once per line: a stamp per wall tells whether it was.
  thread_local std::vector<std::uint32_t> stamp;
  thread_local std::uint32_t line = 0;
  if (stamp.size() < walls.size()) stamp.resize(walls.size(), 0);
  if (++line == 0) {
    std::fill(stamp.begin(), stamp.end(), 0);
    line = 1;
  }
  auto cell_hits = [&](std::int64_t x, std::int64_t z) {
    const auto last = static_cast<std::int64_t>(index.n) - 1;
    const auto c = static_cast<std::size_t>(std::clamp<std::int64_t>(z, 0, last) * index.n +
                                            std::clamp<std::int64_t>(x, 0, last));
    for (std::uint32_t j = index.start[c]; j < index.start[c + 1]; ++j) {
      const std::uint32_t i = index.items[j];
      if (stamp[i] == line) continue;
      stamp[i] = line;
      if (wall_near_segment(walls[i], a, b, clearance)) return true;
    }
    return false;
  };
  // The cells the line passes through, in order (cells beyond the grid are its edge cells). A
  // wall within reach of a point of the line is filed in every cell that comes within the slack
  // (plus the spare unit) of that point, so the rounding of this walk cannot lose it.
  const float ox = (a.x - index.min) / index.cell;
  const float oz = (a.z - index.min) / index.cell;
  const float ex = (b.x - index.min) / index.cell;
  const float ez = (b.z - index.min) / index.cell;
  auto x = static_cast<std::int64_t>(std::floor(ox));
  auto z = static_cast<std::int64_t>(std::floor(oz));
  const auto end_x = static_cast<std::int64_t>(std::floor(ex));
  const auto end_z = static_cast<std::int64_t>(std::floor(ez));
  const std::int64_t step_x = end_x > x ? 1 : -1;
  const std::int64_t step_z = end_z > z ? 1 : -1;
  const float inf = std::numeric_limits<float>::infinity();
  const float dx = std::fabs(ex - ox);
  const float dz = std::fabs(ez - oz);
  // Line parameter at which the next x (z) border is crossed, and between two borders.
  float next_x = end_x == x   ? inf
                 : step_x > 0 ? (static_cast<float>(x + 1) - ox) / dx
                              : (ox - static_cast<float>(x)) / dx;
  float next_z = end_z == z   ? inf
                 : step_z > 0 ? (static_cast<float>(z + 1) - oz) / dz
                              : (oz - static_cast<float>(z)) / dz;
  const float every_x = 1.0f / dx;
  const float every_z = 1.0f / dz;
  if (cell_hits(x, z)) return true;
  while (x != end_x || z != end_z) {
    if (z == end_z || (x != end_x && next_x < next_z)) {
      x += step_x;
      next_x += every_x;
    } else {
      z += step_z;
      next_z += every_z;
    }
    if (cell_hits(x, z)) return true;
  }
  return false;
}

SearchWork search_work() {
  return work;
}

void set_search_archive_limit(std::size_t bytes) {
  archive.limit = bytes;
  trim_archive();
  if (archive.searches.empty()) {
    archive.searches = {};
    archive.moves = {};
    archive.n = 0;
    archive.bytes = 0;
  }
}

void set_search_archive_enabled(bool on) {
  archive.enabled = on;
}

std::size_t search_archive_limit() {
  return archive.limit;
}

std::size_t search_archive_bytes() {
  return archive.bytes;
}

Cell cell_of(const NavGrid& grid, Vec2 p) {
  const auto last = static_cast<std::int64_t>(grid.n) - 1;
  auto axis = [&](float v) {
    const auto i = util::sat_cast<std::int64_t>(std::floor((v + grid.half) / grid.cell));
    return static_cast<std::uint64_t>(
        std::clamp<std::int64_t>(i, 0, std::max<std::int64_t>(last, 0)));
  };
  return {axis(p.x), axis(p.z)};
}

Vec2 cell_centre(const NavGrid& grid, Cell c) {
  return {(static_cast<float>(c.x) + 0.5f) * grid.cell - grid.half,
          (static_cast<float>(c.z) + 0.5f) * grid.cell - grid.half};
}

SteerTarget find_path(NavGrid& grid, std::span<const WallSegment> walls, const Mover& mover,
                      PathMemory& memory, std::optional<Vec2> destination, float arrival,
                      float dt) {
  return find_path(grid, walls, nullptr, mover, memory, destination, arrival, dt);
}

SteerTarget find_path(NavGrid& grid, std::span<const WallSegment> walls, const WallIndex* index,
                      const Mover& mover, PathMemory& memory, std::optional<Vec2> destination,
                      float arrival, float dt) {
  if (!destination || walls.empty()) return {destination, arrival};
  const Vec2 dest = *destination;
  const Vec2 pos = mover.pos;
  if (length(dest - pos) <= 0.5f + arrival) return {dest, arrival};

  memory.replan_timer -= dt;
  Vec2 w = memory.waypoint;
  const bool keep = memory.replan_timer > 0.0f && length(memory.path_goal - dest) <= 3.0f &&
                    length(pos - memory.waypoint) >= 3.0f;
  if (!keep) {
    const float clearance = std::min(0.8f * mover.radius, kMaxLineClearance);
    if (grid.n != 0 &&
        (grid.blocked.size() != grid.n * grid.n || grid.moves.size() != grid.n * grid.n)) {
      std::fprintf(stderr, "Vantorquel: Navigationsgitter passt nicht zu seiner Größe\n");
      std::abort();
    }
    if (grid.n == 0 || !hits_wall(walls, index, pos, dest, clearance)) {
      w = dest;
    } else {
      Cell goal = cell_of(grid, dest);
      if (grid.blocked[index_of(grid, goal)]) goal = nearest_free(grid, goal);
      const Cell start = cell_of(grid, pos);
      const FlowField& field = field_toward(grid, index_of(grid, goal), index_of(grid, start));
      w = choose_waypoint(grid, walls, index, field, pos, dest, clearance, start, goal);
    }
    memory.waypoint = w;
    memory.path_goal = dest;
    const float p = mover.bob_phase;
    memory.replan_timer = 0.3f + 0.1f * (p - std::trunc(p));
  }

  if (length(w - dest) <= 0.1f) return {dest, arrival};
  // Aim beyond an intermediate waypoint so the ship keeps its speed through it.
  const Vec2 u = unit_or_zero(w - pos);
  return {w + u * 6.0f, 0.0f};
}

}  // namespace nav
