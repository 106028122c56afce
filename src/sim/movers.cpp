#include "sim/movers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sim/kinds.hpp"
#include "util/mathf.hpp"

namespace sim {

namespace {

// What the pairwise phases read of one ship, taken once so the inner loops stay compact.
struct Mover {
  std::uint64_t index = 0;
  Vec2 pos;
  Vec2 vel;
  float radius = 0.0f;
  float altitude = 0.0f;
  bool miner = false;
  bool mining = false;  // order Mine
};

void collect_movers(const GameRes& game, std::vector<Mover>& movers) {
  movers.clear();
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || !is_ship(o.kind) || o.kind == kKindDrone || o.docked) continue;
    movers.push_back({i, o.pos, o.vel, o.radius, o.altitude, o.kind == kKindMiner,
                      std::holds_alternative<order::Mine>(o.order)});
  }
}

float largest_radius(const std::vector<Mover>& movers) {
  float r = 0.0f;
  for (const Mover& m : movers) r = std::max(r, m.radius);
  return r;
}

// ---- a grid of points that stay put while it is searched ----

// The numbers of points filed cell by cell in one array (each cell's in list order), over the
// square the points covered when it was built; points outside fall into the border cells.
struct FixedGrid {
  float min_x = 0.0f;
  float min_z = 0.0f;
  float max_x = 0.0f;  // the points' extent (NaN coordinates aside)
  float max_z = 0.0f;
  float cell = 1.0f;
  float inv_cell = 1.0f;  // filing and look-ups alike multiply by it
  int n = 1;
  std::vector<std::uint32_t> start;  // n × n + 1 offsets into `items`
  std::vector<std::uint32_t> items;
  std::vector<std::uint32_t> cell_of;  // by point number
  std::vector<std::uint32_t> cursor;   // where the next point of each cell goes while filing
};

int fixed_coord(const FixedGrid& g, float v, float min) {
  return util::grid_index((v - min) * g.inv_cell, g.n);
}

// Files `count` points, point i at point_of(i); keeps the buffers' memory.
template <typename PointOf>
void build_fixed(FixedGrid& g, std::size_t count, float cell, PointOf&& point_of) {
  g.n = 1;
  g.cell = cell;
  g.inv_cell = 1.0f / cell;
  g.min_x = 0.0f;
  g.min_z = 0.0f;
  g.start.assign(2, 0);
  g.items.clear();
  if (count == 0) return;
  const Vec2 first = point_of(0);
  float max_x = first.x;
  float max_z = first.z;
  g.min_x = first.x;
  g.min_z = first.z;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 p = point_of(i);
    g.min_x = std::min(g.min_x, p.x);
    g.min_z = std::min(g.min_z, p.z);
    max_x = std::max(max_x, p.x);
    max_z = std::max(max_z, p.z);
  }
  g.max_x = max_x;
  g.max_z = max_z;
  constexpr int kMaxSide = 128;
  const float extent = std::max(max_x - g.min_x, max_z - g.min_z);
  g.cell = std::max(cell, extent / static_cast<float>(kMaxSide - 1));
  g.n = std::clamp(util::sat_cast<int>(extent / g.cell) + 1, 1, kMaxSide);
  g.inv_cell = 1.0f / g.cell;
  const auto cells = static_cast<std::size_t>(g.n) * static_cast<std::size_t>(g.n);
  g.start.assign(cells + 1, 0);
  g.cell_of.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 p = point_of(i);
    const auto c = static_cast<std::uint32_t>(fixed_coord(g, p.z, g.min_z) * g.n +
                                              fixed_coord(g, p.x, g.min_x));
    g.cell_of[i] = c;
    ++g.start[c + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
  g.items.resize(count);
  g.cursor.assign(g.start.begin(), g.start.end() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    g.items[g.cursor[g.cell_of[i]]++] = static_cast<std::uint32_t>(i);
  }
}

// Every point filed in a cell that meets the box from `lo` to `hi`.
template <typename F>
void fixed_visit_box(const FixedGrid& g, Vec2 lo, Vec2 hi, F&& visit) {
  const int x0 = fixed_coord(g, lo.x, g.min_x);
  const int x1 = fixed_coord(g, hi.x, g.min_x);
  const int z0 = fixed_coord(g, lo.z, g.min_z);
  const int z1 = fixed_coord(g, hi.z, g.min_z);
  for (int z = z0; z <= z1; ++z) {
    const std::size_t row = static_cast<std::size_t>(z) * static_cast<std::size_t>(g.n);
    const std::uint32_t* begin = g.items.data() + g.start[row + static_cast<std::size_t>(x0)];
    const std::uint32_t* end = g.items.data() + g.start[row + static_cast<std::size_t>(x1) + 1];
    // The cells of one row lie side by side.
    for (const std::uint32_t* it = begin; it != end; ++it) visit(*it);
  }
}

// ---- look-ahead avoidance ----

bool big_hull(ObjectKind kind) {
  return kind == kKindCarrier || kind == kKindBattleship || kind == kKindBattlecruiser;
}

Vec2 side_away(Vec2 dir, Vec2 rel) {
  const float s = dir.x * rel.z > dir.z * rel.x ? -1.0f : 1.0f;
  return Vec2{-dir.z, dir.x} * s;
}

// One ship's view ahead along its velocity.
struct Lookout {
  const Mover* me = nullptr;
  float speed = 0.0f;
  Vec2 dir;
  float reach = 0.0f;
};

struct Blocker {
  std::size_t mover = 0;
  Vec2 rel;
  float proj = 0.0f;
  float lateral = 0.0f;  // |rel − proj · dir|
};

std::optional<Blocker> blocks(const Lookout& l, const Mover& other, std::size_t j) {
  const Mover& me = *l.me;
  if (me.mining && other.miner) return std::nullopt;
  const float r = me.radius;
  const Vec2 rel = other.pos - me.pos;
  const float proj = util::dot(l.dir, rel);
  if (!(proj > 0.0f) || !(proj <= l.reach + other.radius)) return std::nullopt;
  const float lateral = std::sqrt(util::length_sq(rel - l.dir * proj));
  if (!(lateral <= other.radius + r + 1.0f)) return std::nullopt;
  if (!(util::dot(l.dir, other.vel) < 0.85f * l.speed)) return std::nullopt;
  if (!(std::fabs(me.altitude - other.altitude) <= 0.8f * (other.radius + r))) return std::nullopt;
  return Blocker{j, rel, proj, lateral};
}

struct Blocking {
  const Obstacle* obstacle = nullptr;
  Vec2 rel;
  float proj = 0.0f;
};

std::optional<Blocking> obstacle_ahead(const Lookout& l, const Obstacle& o) {
  const Mover& me = *l.me;
  const float r = me.radius;
  const Vec2 rel = o.point - me.pos;
  const float proj = util::dot(l.dir, rel);
  if (!(proj > -0.3f * o.radius) || !(proj <= l.reach + o.radius)) return std::nullopt;
  const float lateral = std::sqrt(util::length_sq(rel - l.dir * proj));
  if (!(lateral <= 0.8f * r + o.radius + 1.0f)) return std::nullopt;
  if (o.is_field && me.altitude - 0.3f * r > o.top) return std::nullopt;
  return Blocking{&o, rel, proj};
}

std::optional<Blocking> nearest_obstacle(const Lookout& l, std::span<const Obstacle> obstacles) {
  std::optional<Blocking> best;
  for (const Obstacle& o : obstacles) {
    const std::optional<Blocking> b = obstacle_ahead(l, o);
    if (b && (!best || b->proj < best->proj)) best = b;
  }
  return best;
}

// The box around the strip ahead of a ship from `back` behind it to `ahead` before it and
// `aside` to either side, with a unit to spare for rounding.
std::pair<Vec2, Vec2> strip_box(Vec2 p, Vec2 dir, float back, float ahead, float aside) {
  const Vec2 tail{p.x - dir.x * back, p.z - dir.z * back};
  const Vec2 tip{p.x + dir.x * ahead, p.z + dir.z * ahead};
  const float wx = std::fabs(dir.z) * aside + 1.0f;
  const float wz = std::fabs(dir.x) * aside + 1.0f;
  return {Vec2{std::min(tail.x, tip.x) - wx, std::min(tail.z, tip.z) - wz},
          Vec2{std::max(tail.x, tip.x) + wx, std::max(tail.z, tip.z) + wz}};
}

// The same as the plain scan: its proj is never NaN, so the smallest proj and then the lowest
// number is the one the scan in list order keeps.
std::optional<Blocking> nearest_obstacle(const Lookout& l, std::span<const Obstacle> obstacles,
                                         const FixedGrid& grid, float largest) {
  std::optional<Blocking> best;
  std::uint32_t best_index = 0;
  const float r = l.me->radius;
  const auto [lo, hi] = strip_box(l.me->pos, l.dir, 0.3f * largest + 1.0f, l.reach + largest + 1.0f,
                                  0.8f * std::fabs(r) + largest + 2.0f);
  fixed_visit_box(grid, lo, hi, [&](std::uint32_t k) {
    const std::optional<Blocking> b = obstacle_ahead(l, obstacles[k]);
    if (b && (!best || b->proj < best->proj || (b->proj == best->proj && k < best_index))) {
      best = b;
      best_index = k;
    }
  });
  return best;
}

void dodge(GameRes& game, const std::vector<Mover>& movers, const Lookout& l,
           const std::optional<Blocker>& blocker, const std::optional<Blocking>& blocking) {
  const float r = l.me->radius;
  const float alt = l.me->altitude;
  SimObject& ship = game.objects[l.me->index];
  if (blocking) {
    const Obstacle& o = *blocking->obstacle;
    float f = 1.1f;
    if (o.is_field) {
      ship.altitude_offset = std::clamp(0.6f * r + o.top - ship.cruise_altitude, 0.0f, 14.0f);
      f = 0.3f;
    }
    const float c =
        std::clamp(1.0f - std::max(blocking->proj, 0.0f) / (l.reach + o.radius), 0.2f, 1.0f);
    ship.side_step_vel = side_away(l.dir, blocking->rel) * l.speed * f * c;
    ship.side_step_timer = 0.7f;
  }
  if (blocker) {
    const Mover& other = movers[blocker->mover];
    const float w = std::clamp((1.0f - blocker->proj / (l.reach + other.radius)) *
                                   (1.0f - 0.7f * blocker->lateral / (r + other.radius + 1.0f)),
                               0.0f, 1.0f);
    const bool big = big_hull(ship.kind);
    const float k = big ? 0.9f : 0.55f;
    ship.side_step_vel = ship.side_step_vel + side_away(l.dir, blocker->rel) * l.speed * k * w;
    const float v = big ? 0.45f * (r + other.radius) : r + other.radius;
    const float wanted = other.altitude > alt ? other.altitude - v - ship.cruise_altitude
                                              : other.altitude + v - ship.cruise_altitude;
    ship.altitude_offset = std::clamp(wanted, -10.0f, 12.0f);
    ship.side_step_timer = 0.6f;
  }
}

// ---- separation ----

struct Round {
  Vec2 pos;
  float radius = 0.0f;
};
struct FieldDisc {
  Vec2 pos;
  float radius = 0.0f;
  float height = 0.0f;
};

void push_out_of(Vec2& pos, Vec2 centre, float m) {
  const Vec2 d = pos - centre;
  const float d2 = util::length_sq(d);
  if (!(1e-6f < d2 && d2 < m * m)) return;
  const float len = std::sqrt(d2);
  pos = centre + Vec2{d.x / len, d.z / len} * m;
}

// Pushes an overlapping pair apart; returns whether anything moved. Works on the movers' own
// positions, which are written back to the match once the phase is done: nothing else moves a
// ship meanwhile, and its velocity is the one taken with it.
bool push_pair(Mover& a, Mover& b) {
  if (a.miner && a.mining && b.miner && b.mining) return false;
  const float ri = a.radius;
  const float rj = b.radius;
  if (std::fabs(a.altitude - b.altitude) > 0.6f * (ri + rj)) return false;
  const Vec2 delta = b.pos - a.pos;
  const float d2 = util::length_sq(delta);
  const float m = 0.75f * (ri + rj);
  if (!(1e-6f <= d2 && d2 < m * m)) return false;
  const float d = std::sqrt(d2);
  const bool i_moving = util::length_sq(a.vel) > 1.0f;
  const bool j_moving = util::length_sq(b.vel) > 1.0f;
  float strength = 0.35f;
  float share_i = rj / (ri + rj);
  float share_j = ri / (ri + rj);
  if (i_moving && !j_moving) {
    share_i = 1.0f;
    share_j = 0.0f;
  } else if (!i_moving && j_moving) {
    share_i = 0.0f;
    share_j = 1.0f;
  } else if (!i_moving && !j_moving) {
    strength = 0.12f;
  }
  const float push = (m - d) * strength;
  const Vec2 unit{delta.x / d, delta.z / d};
  a.pos = a.pos - unit * push * share_i;
  b.pos = b.pos + unit * push * share_j;
  return true;
}

void push_out_of_structure(Mover& a, const Round& s) {
  push_out_of(a.pos, s.pos, 0.82f * s.radius + 0.5f * a.radius);
}

void push_out_of_field(Mover& a, const FieldDisc& f) {
  const float r = a.radius;
  if (a.altitude - 0.3f * r > 0.8f * f.radius + f.height) return;
  push_out_of(a.pos, f.pos, 0.9f * f.radius + 0.4f * r);
}

void push_out_of_fixed(Mover& a, const std::vector<Round>& structures,
                       const std::vector<FieldDisc>& fields) {
  for (const Round& s : structures) push_out_of_structure(a, s);
  for (const FieldDisc& f : fields) push_out_of_field(a, f);
}

// How far a ship may drift from where its partners were looked up before they are looked up
// again.
constexpr float kSeparationSlack = 2.0f;

// Calls push(k) for the discs of `grid` that can reach `pos`, in list order, exactly as a plain
// pass over the list would reach them: a disc reaches no farther than `reach` from its centre,
// and the discs are looked up again whenever pos drifts by more than the slack.
template <typename Push>
void push_out_near(const Vec2& pos, const FixedGrid& grid, float reach,
                   std::vector<std::uint32_t>& near, Push&& push) {
  const float half = reach + kSeparationSlack + 1.0f;
  Vec2 origin = pos;
  std::int64_t after = -1;  // the discs still to come have larger numbers
  auto look_up = [&] {
    near.clear();
    const Vec2 lo{origin.x - half, origin.z - half};
    const Vec2 hi{origin.x + half, origin.z + half};
    // Most ships fly far from every structure and field: a square beside all of them holds none.
    if (lo.x > grid.max_x || hi.x < grid.min_x || lo.z > grid.max_z || hi.z < grid.min_z) return;
    fixed_visit_box(grid, lo, hi, [&](std::uint32_t k) {
      if (static_cast<std::int64_t>(k) > after) near.push_back(k);
    });
    std::sort(near.begin(), near.end());
  };
  look_up();
  std::size_t k = 0;
  while (k < near.size()) {
    const std::uint32_t d = near[k++];
    push(d);
    const Vec2 drift = pos - origin;
    if (!(std::max(std::fabs(drift.x), std::fabs(drift.z)) <= kSeparationSlack)) {
      origin = pos;
      after = d;
      look_up();
      k = 0;
    }
  }
}

// Structures and fields filed on grids, with how far the widest of them pushes.
struct FixedDiscs {
  const std::vector<Round>* structures = nullptr;
  const std::vector<FieldDisc>* fields = nullptr;
  FixedGrid structure_grid;
  FixedGrid field_grid;
  float structure_reach = 0.0f;  // 0.82 · the largest radius
  float field_reach = 0.0f;      // 0.9 · the largest radius
};

void push_out_of_fixed(Mover& a, const FixedDiscs& discs, std::vector<std::uint32_t>& near) {
  const float r = std::fabs(a.radius);
  const std::vector<Round>& structures = *discs.structures;
  const std::vector<FieldDisc>& fields = *discs.fields;
  if (!std::isfinite(a.pos.x) || !std::isfinite(a.pos.z) || !std::isfinite(r)) {
    push_out_of_fixed(a, structures, fields);
    return;
  }
  push_out_near(a.pos, discs.structure_grid, discs.structure_reach + 0.5f * r, near,
                [&](std::uint32_t k) { push_out_of_structure(a, structures[k]); });
  push_out_near(a.pos, discs.field_grid, discs.field_reach + 0.4f * r, near,
                [&](std::uint32_t k) { push_out_of_field(a, fields[k]); });
}

// The later movers filed by where they stood when filed, each with that position beside its
// number so a look-up reads one array. Pushes move the filed movers afterwards; `drift` bounds how
// far any of them has gone since, so a look-up widened by it misses nobody.
struct PartnerGrid {
  struct Item {
    float x = 0.0f;
    float z = 0.0f;
    std::uint32_t mover = 0;
  };
  float min_x = 0.0f;
  float min_z = 0.0f;
  float cell = 1.0f;
  float inv_cell = 1.0f;  // filing and look-ups alike multiply by it
  int n = 1;
  std::vector<std::uint32_t> start;  // n × n + 1 offsets into `items`
  std::vector<Item> items;
  std::vector<Vec2> filed;             // by mover number: where it was filed
  std::vector<std::uint32_t> cell_of;  // by mover number
  std::vector<std::uint32_t> cursor;
  float drift = 0.0f;
};

int partner_coord(const PartnerGrid& g, float v, float min) {
  return util::grid_index((v - min) * g.inv_cell, g.n);
}

// Files movers `first` onward at their present positions; the cells stay as they were laid out
// (movers outside them fall into the border cells, which a look-up reaching past the border
// takes in).
void file_partners(PartnerGrid& g, const std::vector<Mover>& movers, std::size_t first) {
  const auto cells = static_cast<std::size_t>(g.n) * static_cast<std::size_t>(g.n);
  g.start.assign(cells + 1, 0);
  for (std::size_t i = first; i < movers.size(); ++i) {
    const Vec2 p = movers[i].pos;
    const auto c = static_cast<std::uint32_t>(partner_coord(g, p.z, g.min_z) * g.n +
                                              partner_coord(g, p.x, g.min_x));
    g.cell_of[i] = c;
    g.filed[i] = p;
    ++g.start[c + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
  g.items.resize(movers.size() - first);
  g.cursor.assign(g.start.begin(), g.start.end() - 1);
  for (std::size_t i = first; i < movers.size(); ++i) {
    const Vec2 p = movers[i].pos;
    g.items[g.cursor[g.cell_of[i]]++] = {p.x, p.z, static_cast<std::uint32_t>(i)};
  }
  g.drift = 0.0f;
}

void lay_out_partners(PartnerGrid& g, const std::vector<Mover>& movers, float cell) {
  float max_x = movers[0].pos.x;
  float max_z = movers[0].pos.z;
  g.min_x = max_x;
  g.min_z = max_z;
  for (const Mover& m : movers) {
    g.min_x = std::min(g.min_x, m.pos.x);
    g.min_z = std::min(g.min_z, m.pos.z);
    max_x = std::max(max_x, m.pos.x);
    max_z = std::max(max_z, m.pos.z);
  }
  constexpr int kMaxSide = 128;
  const float extent = std::max(max_x - g.min_x, max_z - g.min_z);
  g.cell = std::max(cell, extent / static_cast<float>(kMaxSide - 1));
  g.n = std::clamp(util::sat_cast<int>(extent / g.cell) + 1, 1, kMaxSide);
  g.inv_cell = 1.0f / g.cell;
  g.filed.resize(movers.size());
  g.cell_of.resize(movers.size());
  file_partners(g, movers, 0);
}

// How far the filed movers may have drifted before the later ones are filed again.
constexpr float kPartnerRefile = 1.0f;

// The grid look-up stands for the plain pass over every later mover only while coordinates are
// ordinary numbers (far below where a unit of slack is lost to rounding).
bool partner_grid_fits(const std::vector<Mover>& movers, float rmax) {
  if (!(rmax <= 1e4f)) return false;
  for (const Mover& m : movers) {
    if (!(std::fabs(m.pos.x) <= 1e6f && std::fabs(m.pos.z) <= 1e6f)) return false;
  }
  return true;
}

void separate_with_grid(std::vector<Mover>& movers, const FixedDiscs& discs) {
  thread_local PartnerGrid grid_buffer;
  PartnerGrid& grid = grid_buffer;
  thread_local std::vector<std::uint32_t> partners_buffer;
  std::vector<std::uint32_t>& partners = partners_buffer;
  thread_local std::vector<std::uint32_t> near_buffer;
  std::vector<std::uint32_t>& near = near_buffer;
  thread_local std::vector<std::uint32_t> candidates_buffer;
  std::vector<std::uint32_t>& candidates = candidates_buffer;
  candidates.resize(movers.size());
  const float rmax = largest_radius(movers);
  const bool fits = partner_grid_fits(movers, rmax);
  if (fits && !movers.empty()) lay_out_partners(grid, movers, 8.0f);
  for (std::size_t i = 0; i < movers.size(); ++i) {
    Mover& a = movers[i];
    if (!fits) {
      for (std::size_t j = i + 1; j < movers.size(); ++j) push_pair(a, movers[j]);
      push_out_of_fixed(a, discs, near);
      continue;
    }
    // Beyond this half-side nobody overlaps ship i while it stays within the slack.
    const float reach = 0.75f * (a.radius + rmax) + kSeparationSlack + 1.0f;
    Vec2 origin = a.pos;
    std::size_t after = i;  // partners are the later movers, in list order
    // Only the partners move while ship i is handled, so a later mover outside the square
    // now stays outside until the next look-up. The grid's cells hold where movers were filed;
    // the look-up widens by how far any has drifted since, with a unit to spare for rounding,
    // and then takes the movers whose present position lies in the square.
    auto look_up = [&] {
      partners.clear();
      const float half = reach + grid.drift + 1.0f;
      const int x0 = partner_coord(grid, origin.x - half, grid.min_x);
      const int x1 = partner_coord(grid, origin.x + half, grid.min_x);
      const int z0 = partner_coord(grid, origin.z - half, grid.min_z);
      const int z1 = partner_coord(grid, origin.z + half, grid.min_z);
      const PartnerGrid::Item* items = grid.items.data();
      const Mover* ms = movers.data();
      std::uint32_t* cand = candidates.data();
      std::size_t found = 0;
      for (int z = z0; z <= z1; ++z) {
        const std::size_t row = static_cast<std::size_t>(z) * static_cast<std::size_t>(grid.n);
        const std::uint32_t end = grid.start[row + static_cast<std::size_t>(x1) + 1];
        // Which filed movers pass is hard to guess: all tests at once, without a jump each.
        for (std::uint32_t k = grid.start[row + static_cast<std::size_t>(x0)]; k < end; ++k) {
          const PartnerGrid::Item& it = items[k];
          cand[found] = it.mover;
          found +=
              static_cast<std::size_t>((it.mover > after) & (std::fabs(it.x - origin.x) <= half) &
                                       (std::fabs(it.z - origin.z) <= half));
        }
      }
      for (std::size_t c = 0; c < found; ++c) {
        const Vec2 d = ms[cand[c]].pos - origin;
        if (std::fabs(d.x) <= reach && std::fabs(d.z) <= reach) {
          // Kept in ascending order as they come; there are only a few.
          partners.push_back(cand[c]);
          for (std::size_t q = partners.size() - 1; q > 0 && partners[q - 1] > partners[q]; --q) {
            std::swap(partners[q - 1], partners[q]);
          }
        }
      }
    };
    look_up();
    std::size_t k = 0;
    while (k < partners.size()) {
      const std::size_t j = partners[k++];
      if (!push_pair(a, movers[j])) continue;
      const Vec2 moved = movers[j].pos - grid.filed[j];
      const float drift = std::max(std::fabs(moved.x), std::fabs(moved.z));
      // A drift that is no number widens every later look-up to the whole grid.
      grid.drift = drift <= grid.drift ? grid.drift
                   : std::isnan(drift) ? std::numeric_limits<float>::infinity()
                                       : drift;
      const Vec2 own = a.pos - origin;
      if (std::max(std::fabs(own.x), std::fabs(own.z)) > kSeparationSlack) {
        origin = a.pos;
        after = j;
        look_up();
        k = 0;
      }
    }
    push_out_of_fixed(a, discs, near);
    if (!(grid.drift <= kPartnerRefile)) file_partners(grid, movers, i + 1);
  }
}

}  // namespace

std::vector<Obstacle> collect_obstacles(const GameRes& game) {
  std::vector<Obstacle> obstacles;
  for (const ResourceField& f : game.fields) {
    if (f.active) obstacles.push_back({f.pos, 0.9f * f.radius, 0.8f * f.radius + f.height, true});
  }
  for (const SimObject& o : game.objects) {
    if (o.alive && is_structure(o.kind))
      obstacles.push_back({o.pos, 0.85f * o.radius, 99.0f, false});
  }
  return obstacles;
}

void avoid_ahead(GameRes& game, std::span<const Obstacle> obstacles, PairSearch search) {
  // Only the buffers live on between calls, never what they hold.
  thread_local std::vector<Mover> movers_buffer;
  std::vector<Mover>& movers = movers_buffer;
  thread_local FixedGrid grid_buffer;
  FixedGrid& grid = grid_buffer;
  thread_local FixedGrid obstacle_grid_buffer;
  FixedGrid& obstacle_grid = obstacle_grid_buffer;
  // The movers' positions and radii in the grid's order.
  struct Filed {
    Vec2 pos;
    float radius = 0.0f;
  };
  thread_local std::vector<Filed> filed_buffer;
  std::vector<Filed>& filed = filed_buffer;
  thread_local std::vector<std::uint32_t> hits_buffer;
  std::vector<std::uint32_t>& hits = hits_buffer;
  collect_movers(game, movers);
  const float rmax = largest_radius(movers);
  float largest_obstacle = 0.0f;
  for (const Obstacle& o : obstacles)
    largest_obstacle = std::max(largest_obstacle, std::fabs(o.radius));
  const bool use_grid =
      search == PairSearch::Grid && std::isfinite(rmax) && std::isfinite(largest_obstacle);
  if (use_grid) {
    // Cells of half a typical look-ahead: the strip's box then takes in few movers beside it.
    build_fixed(grid, movers.size(), 8.0f, [&](std::size_t i) { return movers[i].pos; });
    filed.resize(movers.size());
    hits.resize(movers.size());
    for (std::size_t k = 0; k < movers.size(); ++k) {
      const Mover& m = movers[grid.items[k]];
      filed[k] = {m.pos, m.radius};
    }
    build_fixed(obstacle_grid, obstacles.size(), 16.0f,
                [&](std::size_t i) { return obstacles[i].point; });
  }
  for (std::size_t i = 0; i < movers.size(); ++i) {
    Lookout l;
    l.me = &movers[i];
    l.speed = std::sqrt(util::length_sq(movers[i].vel));
    if (!(l.speed >= 0.6f)) continue;
    l.dir = Vec2{movers[i].vel.x / l.speed, movers[i].vel.z / l.speed};
    l.reach = 2.0f * movers[i].radius + 1.6f * l.speed + 4.0f;

    // The nearest along the path; on equal distance the earlier mover, as a plain scan in list
    // order would keep it.
    std::optional<Blocker> blocker;
    auto consider = [&](std::size_t j) {
      if (j == i) return;
      const std::optional<Blocker> b = blocks(l, movers[j], j);
      if (!b) return;
      if (!blocker || b->proj < blocker->proj ||
          (b->proj == blocker->proj && b->mover < blocker->mover)) {
        blocker = b;
      }
    };
    std::optional<Blocking> blocking;
    if (!use_grid) {
      for (std::size_t j = 0; j < movers.size(); ++j) consider(j);
      blocking = nearest_obstacle(l, obstacles);
    } else {
      // A blocker lies ahead, within reach + its radius, and within its radius + r + 1 aside:
      // inside the box around that strip, with a unit to spare for rounding.
      const auto [lo, hi] = strip_box(movers[i].pos, l.dir, 0.0f, l.reach + rmax,
                                      rmax + std::fabs(movers[i].radius) + 2.0f);
      // The filed positions and radii lie beside the numbers: the movers in the box that are
      // behind, out of reach or too far aside are turned away with the arithmetic of blocks(),
      // all three tests at once, before any mover is read.
      const Vec2 me = movers[i].pos;
      const float r = movers[i].radius;
      const int x0 = fixed_coord(grid, lo.x, grid.min_x);
      const int x1 = fixed_coord(grid, hi.x, grid.min_x);
      const int z0 = fixed_coord(grid, lo.z, grid.min_z);
      const int z1 = fixed_coord(grid, hi.z, grid.min_z);
      std::size_t found = 0;
      for (int z = z0; z <= z1; ++z) {
        const std::size_t row = static_cast<std::size_t>(z) * static_cast<std::size_t>(grid.n);
        const std::uint32_t end = grid.start[row + static_cast<std::size_t>(x1) + 1];
        for (std::uint32_t k = grid.start[row + static_cast<std::size_t>(x0)]; k < end; ++k) {
          const Filed& f = filed[k];
          const Vec2 rel = f.pos - me;
          const float proj = util::dot(l.dir, rel);
          const float lateral = std::sqrt(util::length_sq(rel - l.dir * proj));
          hits[found] = grid.items[k];
          found += static_cast<std::size_t>((proj > 0.0f) & (proj <= l.reach + f.radius) &
                                            (lateral <= f.radius + r + 1.0f));
        }
      }
      for (std::size_t h = 0; h < found; ++h) consider(hits[h]);
      blocking = nearest_obstacle(l, obstacles, obstacle_grid, largest_obstacle);
    }
    if (blocker || blocking) dodge(game, movers, l, blocker, blocking);
  }
}

void separate(GameRes& game, PairSearch search) {
  // Only the buffers live on between calls, never what they hold.
  thread_local std::vector<Mover> movers_buffer;
  std::vector<Mover>& movers = movers_buffer;
  thread_local std::vector<Round> structures_buffer;
  std::vector<Round>& structures = structures_buffer;
  thread_local std::vector<FieldDisc> fields_buffer;
  std::vector<FieldDisc>& fields = fields_buffer;
  thread_local FixedDiscs discs_buffer;
  FixedDiscs& discs = discs_buffer;
  // Ships and structures in one walk over the objects, each list in object order.
  movers.clear();
  structures.clear();
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive) continue;
    if (is_structure(o.kind)) {
      structures.push_back({o.pos, o.radius});
    } else if (o.kind != kKindDrone && !o.docked) {
      movers.push_back({i, o.pos, o.vel, o.radius, o.altitude, o.kind == kKindMiner,
                        std::holds_alternative<order::Mine>(o.order)});
    }
  }
  fields.clear();
  for (const ResourceField& f : game.fields) {
    if (f.active) fields.push_back({f.pos, f.radius, f.height});
  }

  float largest_structure = 0.0f;
  for (const Round& s : structures)
    largest_structure = std::max(largest_structure, std::fabs(s.radius));
  float largest_field = 0.0f;
  for (const FieldDisc& f : fields) largest_field = std::max(largest_field, std::fabs(f.radius));
  const float rmax = largest_radius(movers);
  if (search == PairSearch::Grid && std::isfinite(rmax) && std::isfinite(largest_structure) &&
      std::isfinite(largest_field)) {
    discs.structures = &structures;
    discs.fields = &fields;
    discs.structure_reach = 0.82f * largest_structure;
    discs.field_reach = 0.9f * largest_field;
    build_fixed(discs.structure_grid, structures.size(), 16.0f,
                [&](std::size_t i) { return structures[i].pos; });
    build_fixed(discs.field_grid, fields.size(), 16.0f,
                [&](std::size_t i) { return fields[i].pos; });
    separate_with_grid(movers, discs);
  } else {
    for (std::size_t i = 0; i < movers.size(); ++i) {
      for (std::size_t j = i + 1; j < movers.size(); ++j) push_pair(movers[i], movers[j]);
      push_out_of_fixed(movers[i], structures, fields);
    }
  }
  for (const Mover& m : movers) game.objects[m.index].pos = m.pos;
}

}  // namespace sim
