#include "sim/movers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

std::vector<Mover> collect_movers(const GameRes& game) {
  std::vector<Mover> movers;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || !is_ship(o.kind) || o.kind == kKindDrone || o.docked) continue;
    movers.push_back({i, o.pos, o.vel, o.radius, o.altitude, o.kind == kKindMiner,
                      std::holds_alternative<order::Mine>(o.order)});
  }
  return movers;
}

float largest_radius(const std::vector<Mover>& movers) {
  float r = 0.0f;
  for (const Mover& m : movers) r = std::max(r, m.radius);
  return r;
}

// ---- the uniform grid that narrows the pair search ----

// Buckets of mover numbers over the square that the movers covered when it was built; points
// outside fall into the border cells, so a query square always finds every point inside it.
struct MoverGrid {
  float min_x = 0.0f;
  float min_z = 0.0f;
  float cell = 1.0f;
  int n = 1;
  std::vector<std::vector<std::uint32_t>> buckets;
  std::vector<int> bucket_of;  // by mover number
};

int grid_coord(const MoverGrid& g, float v, float min) {
  return std::clamp(util::sat_cast<int>(std::floor((v - min) / g.cell)), 0, g.n - 1);
}

int grid_bucket(const MoverGrid& g, Vec2 p) {
  return grid_coord(g, p.z, g.min_z) * g.n + grid_coord(g, p.x, g.min_x);
}

MoverGrid build_grid(const std::vector<Mover>& movers, float cell) {
  MoverGrid g;
  if (movers.empty()) return g;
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
  g.buckets.resize(static_cast<std::size_t>(g.n) * static_cast<std::size_t>(g.n));
  g.bucket_of.resize(movers.size());
  for (std::size_t i = 0; i < movers.size(); ++i) {
    g.bucket_of[i] = grid_bucket(g, movers[i].pos);
    g.buckets[static_cast<std::size_t>(g.bucket_of[i])].push_back(static_cast<std::uint32_t>(i));
  }
  return g;
}

// Every mover stored in a cell that meets the box from `lo` to `hi`.
template <typename F>
void grid_visit_box(const MoverGrid& g, Vec2 lo, Vec2 hi, F&& visit) {
  const int x0 = grid_coord(g, lo.x, g.min_x);
  const int x1 = grid_coord(g, hi.x, g.min_x);
  const int z0 = grid_coord(g, lo.z, g.min_z);
  const int z1 = grid_coord(g, hi.z, g.min_z);
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      for (const std::uint32_t j : g.buckets[static_cast<std::size_t>(z * g.n + x)]) visit(j);
    }
  }
}

// Every mover stored in a cell that meets the square of half-side `reach` around p.
template <typename F>
void grid_visit(const MoverGrid& g, Vec2 p, float reach, F&& visit) {
  grid_visit_box(g, Vec2{p.x - reach, p.z - reach}, Vec2{p.x + reach, p.z + reach}, visit);
}

void grid_move(MoverGrid& g, std::size_t mover, Vec2 to) {
  const int from = g.bucket_of[mover];
  const int dest = grid_bucket(g, to);
  if (from == dest) return;
  std::vector<std::uint32_t>& old = g.buckets[static_cast<std::size_t>(from)];
  old.erase(std::find(old.begin(), old.end(), static_cast<std::uint32_t>(mover)));
  g.buckets[static_cast<std::size_t>(dest)].push_back(static_cast<std::uint32_t>(mover));
  g.bucket_of[mover] = dest;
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

std::optional<Blocking> nearest_obstacle(const Lookout& l, std::span<const Obstacle> obstacles) {
  const Mover& me = *l.me;
  const float r = me.radius;
  std::optional<Blocking> best;
  for (const Obstacle& o : obstacles) {
    const Vec2 rel = o.point - me.pos;
    const float proj = util::dot(l.dir, rel);
    if (!(proj > -0.3f * o.radius) || !(proj <= l.reach + o.radius)) continue;
    const float lateral = std::sqrt(util::length_sq(rel - l.dir * proj));
    if (!(lateral <= 0.8f * r + o.radius + 1.0f)) continue;
    if (o.is_field && me.altitude - 0.3f * r > o.top) continue;
    if (!best || proj < best->proj) best = Blocking{&o, rel, proj};
  }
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

// Pushes an overlapping pair apart; returns whether anything moved.
bool push_pair(GameRes& game, const Mover& a, const Mover& b) {
  if (a.miner && a.mining && b.miner && b.mining) return false;
  const float ri = a.radius;
  const float rj = b.radius;
  if (std::fabs(a.altitude - b.altitude) > 0.6f * (ri + rj)) return false;
  SimObject& si = game.objects[a.index];
  SimObject& sj = game.objects[b.index];
  const Vec2 delta = sj.pos - si.pos;
  const float d2 = util::length_sq(delta);
  const float m = 0.75f * (ri + rj);
  if (!(1e-6f <= d2 && d2 < m * m)) return false;
  const float d = std::sqrt(d2);
  const bool i_moving = util::length_sq(si.vel) > 1.0f;
  const bool j_moving = util::length_sq(sj.vel) > 1.0f;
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
  si.pos = si.pos - unit * push * share_i;
  sj.pos = sj.pos + unit * push * share_j;
  return true;
}

void push_out_of_fixed(GameRes& game, const Mover& a, const std::vector<Round>& structures,
                       const std::vector<FieldDisc>& fields) {
  Vec2& pos = game.objects[a.index].pos;
  const float r = a.radius;
  for (const Round& s : structures) push_out_of(pos, s.pos, 0.82f * s.radius + 0.5f * r);
  for (const FieldDisc& f : fields) {
    if (a.altitude - 0.3f * r > 0.8f * f.radius + f.height) continue;
    push_out_of(pos, f.pos, 0.9f * f.radius + 0.4f * r);
  }
}

// How far a ship may drift from where its partners were looked up before they are looked up
// again.
constexpr float kSeparationSlack = 2.0f;

void separate_with_grid(GameRes& game, const std::vector<Mover>& movers,
                        const std::vector<Round>& structures,
                        const std::vector<FieldDisc>& fields) {
  const float rmax = largest_radius(movers);
  MoverGrid grid = build_grid(movers, std::max(1.5f * rmax + kSeparationSlack + 1.0f, 4.0f));
  std::vector<std::uint32_t> partners;
  for (std::size_t i = 0; i < movers.size(); ++i) {
    const Mover& a = movers[i];
    const Vec2& pos_i = game.objects[a.index].pos;
    // Beyond this half-side nobody overlaps ship i while it stays within the slack.
    const float reach = 0.75f * (a.radius + rmax) + kSeparationSlack + 1.0f;
    Vec2 origin = pos_i;
    std::size_t after = i;  // partners are the later movers, in list order
    auto look_up = [&] {
      partners.clear();
      grid_visit(grid, origin, reach, [&](std::uint32_t j) {
        if (j > after) partners.push_back(j);
      });
      std::sort(partners.begin(), partners.end());
    };
    look_up();
    std::size_t k = 0;
    while (k < partners.size()) {
      const std::size_t j = partners[k++];
      if (!push_pair(game, a, movers[j])) continue;
      grid_move(grid, j, game.objects[movers[j].index].pos);
      const Vec2 drift = pos_i - origin;
      if (std::max(std::fabs(drift.x), std::fabs(drift.z)) > kSeparationSlack) {
        origin = pos_i;
        after = j;
        look_up();
        k = 0;
      }
    }
    push_out_of_fixed(game, a, structures, fields);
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
  const std::vector<Mover> movers = collect_movers(game);
  const float rmax = largest_radius(movers);
  MoverGrid grid;
  if (search == PairSearch::Grid) grid = build_grid(movers, 16.0f);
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
    if (search == PairSearch::Plain) {
      for (std::size_t j = 0; j < movers.size(); ++j) consider(j);
    } else {
      // A blocker lies ahead, within reach + its radius, and within its radius + r + 1 aside:
      // inside the box around that strip, with a unit to spare for rounding.
      const Vec2 p = movers[i].pos;
      const float ahead = l.reach + rmax;
      const float aside = rmax + movers[i].radius + 1.0f + 1.0f;
      const Vec2 tip{p.x + l.dir.x * ahead, p.z + l.dir.z * ahead};
      const float wx = std::fabs(l.dir.z) * aside + 1.0f;
      const float wz = std::fabs(l.dir.x) * aside + 1.0f;
      grid_visit_box(grid, Vec2{std::min(p.x, tip.x) - wx, std::min(p.z, tip.z) - wz},
                     Vec2{std::max(p.x, tip.x) + wx, std::max(p.z, tip.z) + wz}, consider);
    }

    const std::optional<Blocking> blocking = nearest_obstacle(l, obstacles);
    if (blocker || blocking) dodge(game, movers, l, blocker, blocking);
  }
}

void separate(GameRes& game, PairSearch search) {
  const std::vector<Mover> movers = collect_movers(game);
  std::vector<Round> structures;
  for (const SimObject& o : game.objects) {
    if (o.alive && is_structure(o.kind)) structures.push_back({o.pos, o.radius});
  }
  std::vector<FieldDisc> fields;
  for (const ResourceField& f : game.fields) {
    if (f.active) fields.push_back({f.pos, f.radius, f.height});
  }

  if (search == PairSearch::Grid) {
    separate_with_grid(game, movers, structures, fields);
    return;
  }
  for (std::size_t i = 0; i < movers.size(); ++i) {
    for (std::size_t j = i + 1; j < movers.size(); ++j) push_pair(game, movers[i], movers[j]);
    push_out_of_fixed(game, movers[i], structures, fields);
  }
}

}  // namespace sim
