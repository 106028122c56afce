/*
 * Works out what the local player's team sees, first as cells of a square grid and then as a
 * visible flag on objects. update_fog handles the cases that show everything, fades the previous
 * pass's visible cells to explored, collects the team's living, undocked objects as viewers and
 * stamps their sight circles into the grid. It then tests the remaining living objects against the
 * same viewers through ViewerBuckets, not through the cells. fog_at reads the finished grid.
 */
#include "sim/fog.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "util/mathf.hpp"

namespace sim {
namespace {

struct Viewer {
  Vec2 pos;
  float sight;
};

void reveal_all(GameRes& game) {
  game.fog.cells.assign(game.fog.side * game.fog.side, kFogVisible);
  for (SimObject& o : game.objects) o.visible = true;
}

// A grid index of a world coordinate, clamped into 0 … last.
std::int64_t clamp_index(float v, std::int64_t last) {
  return std::clamp<std::int64_t>(util::sat_cast<std::int64_t>(v), 0, last);
}

// Viewers are bucketed on a coarse grid so each object only meets the viewers near it.
class ViewerBuckets {
 public:
  // Keeps a reference to the viewers and stores indices into them, so the vector must outlive this
  // object and stay unchanged.
  ViewerBuckets(const std::vector<Viewer>& viewers, float half) : viewers_(viewers) {
    // covers squares the radius, so a negative sight reaches as far as a positive one; the
    // absolute value keeps the bound valid.
    for (const Viewer& v : viewers) max_sight_ = std::max(max_sight_, std::fabs(v.sight));
    origin_ = -half;
    // A half size of 300 gives buckets 18.75 wide. The minimum of 1 keeps bucket() from dividing
    // by zero.
    size_ = std::max(2.0f * half / kSide, 1.0f);
    buckets_.resize(kSide * kSide);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
      buckets_[bucket(viewers[i].pos.z) * kSide + bucket(viewers[i].pos.x)].push_back(i);
    }
  }

  // Whether some viewer sees a point, with `extra` added to every sight. The reach bounds
  // |sight + extra| of every viewer, so the buckets it spans hold every viewer that can see p.
  bool sees(Vec2 p, float extra) const {
    const float reach = max_sight_ + std::fabs(extra);
    // A bucket range cannot be formed from infinite or NaN values, so these go through the plain
    // scan.
    if (!std::isfinite(reach) || !std::isfinite(p.x) || !std::isfinite(p.z))
      return sees_any(p, extra);
    // With a half size of 300, p.x = 0 and a reach of 40, this spans buckets floor(260 / 18.75) =
    // 13 to floor(340 / 18.75) = 18.
    const std::int64_t x0 = bucket(p.x - reach), x1 = bucket(p.x + reach);
    const std::int64_t z0 = bucket(p.z - reach), z1 = bucket(p.z + reach);
    for (std::int64_t z = z0; z <= z1; ++z) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        for (std::size_t i : buckets_[z * kSide + x]) {
          if (covers(viewers_[i], p, extra)) return true;
        }
      }
    }
    return false;
  }

 private:
  static constexpr std::int64_t kSide = 32;

  static bool covers(const Viewer& v, Vec2 p, float extra) {
    const float r = v.sight + extra;
    return r * r >= util::length_sq(p - v.pos);
  }

  bool sees_any(Vec2 p, float extra) const {
    for (const Viewer& v : viewers_) {
      if (covers(v, p, extra)) return true;
    }
    return false;
  }

  // Viewers outside the map land in the border buckets; a bucket range therefore always
  // includes every viewer that can reach a point.
  std::int64_t bucket(float v) const {
    return clamp_index(std::floor((v - origin_) / size_), kSide - 1);
  }

  const std::vector<Viewer>& viewers_;
  std::vector<std::vector<std::size_t>> buckets_;
  float max_sight_ = 0.0f;
  float origin_ = 0.0f;
  float size_ = 1.0f;
};

}  // namespace

void update_fog(GameRes& game) {
  if (game.model_show || game.fog_off) {
    reveal_all(game);
    return;
  }
  const std::size_t slots = std::max<std::size_t>(game.players.size(), 1);
  const std::uint8_t local_team = team_of(game, game.local_player);
  std::vector<std::uint8_t> allied(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    allied[i] = i == game.local_player || team_of(game, i) == local_team;
  }
  // An owner number beyond the slots is never allied, which also keeps the index in range.
  auto is_allied = [&](std::uint64_t owner) { return owner < slots && allied[owner]; };

  // A defeated local player is shown the whole map; returning here leaves `seen` as it was.
  if (game.local_player < game.players.size() && game.players[game.local_player].defeated) {
    reveal_all(game);
    return;
  }

  FogGrid& fog = game.fog;
  const std::uint64_t side = fog.side;
  if (fog.cells.size() != side * side) fog.cells.assign(side * side, kFogUnexplored);
  for (std::uint8_t& c : fog.cells) {
    // This must run before the stamping below, or cells that viewers have left would stay visible.
    if (c == kFogVisible) c = kFogExplored;
  }

  std::vector<Viewer> viewers;
  for (const SimObject& o : game.objects) {
    if (o.alive && !o.docked && is_allied(o.owner)) viewers.push_back({o.pos, o.sight});
  }

  // fog_at maps points with fog.extent instead, so the two agree only while the extent equals s.
  const float s = game.half_size > 1.0f ? game.half_size : 300.0f;
  const auto n = static_cast<std::int64_t>(side);
  const float g = 2.0f * s / static_cast<float>(side);
  for (const Viewer& v : viewers) {
    // An empty grid has no cells to stamp, and n - 1 would be a negative upper bound for the
    // clamp; objects are still tested below.
    if (n == 0) break;
    const float d = v.sight;
    // The box around the sight circle may take in a cell too many; the distance test in the loop
    // decides.
    const std::int64_t c0 = clamp_index(std::floor((v.pos.x - d + s) / g), n - 1);
    const std::int64_t c1 = clamp_index(std::ceil((v.pos.x + d + s) / g), n - 1);
    const std::int64_t r0 = clamp_index(std::floor((v.pos.z - d + s) / g), n - 1);
    const std::int64_t r1 = clamp_index(std::ceil((v.pos.z + d + s) / g), n - 1);
    const float d_sq = d * d;
    for (std::int64_t row = r0; row <= r1; ++row) {
      // Measures from the cell's centre: with 96 cells over 600 units, row 48 lies at 48.5 × 6.25
      // - 300 = 3.125.
      const float dz = (static_cast<float>(row) + 0.5f) * g - s - v.pos.z;
      const float dz_sq = dz * dz;
      std::uint8_t* cells = fog.cells.data() + row * n;
      for (std::int64_t col = c0; col <= c1; ++col) {
        const float dx = (static_cast<float>(col) + 0.5f) * g - s - v.pos.x;
        if (d_sq >= dx * dx + dz_sq) cells[col] = kFogVisible;
      }
    }
  }

  // Objects are only appended, so growing the list keeps the earlier marks at their object
  // numbers.
  if (game.seen.size() < game.objects.size()) game.seen.resize(game.objects.size(), 0);

  const ViewerBuckets buckets(viewers, s);
  for (std::size_t k = 0; k < game.objects.size(); ++k) {
    SimObject& o = game.objects[k];
    if (!o.alive) continue;
    const bool structure = is_structure(o.kind);
    if (is_allied(o.owner)) {
      o.visible = true;
    } else if (buckets.sees(o.pos, 0.5f * o.radius)) {
      // Half the object's radius was added to each sight, so a large object shows before its
      // centre is in range.
      o.visible = true;
      if (structure) game.seen[k] = 1;
    } else {
      // A structure seen once stays shown out of sight, while a ship disappears again.
      o.visible = structure && game.seen[k] != 0;
    }
  }
}

std::uint8_t fog_at(const FogGrid& fog, float x, float z) {
  const auto n = static_cast<std::int64_t>(fog.side);
  if (n == 0 || fog.cells.size() != fog.side * fog.side) return kFogUnexplored;
  const float e = fog.extent;
  const float nf = static_cast<float>(fog.side);
  // Inverts the cell-centre formula: with an extent of 300 and 96 cells, x = 3.125 gives 303.125 /
  // 600 × 96 = 48.5, hence column 48.
  const std::int64_t col = clamp_index(std::floor((x + e) / (2.0f * e) * nf), n - 1);
  const std::int64_t row = clamp_index(std::floor((z + e) / (2.0f * e) * nf), n - 1);
  return fog.cells[row * n + col];
}

}  // namespace sim
