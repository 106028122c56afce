// Paying for ships and finding sites for structures. Every procedure checks first that the
// player can pay, so that a structure is only paid (by order_build) once a builder and a site
// have been found; when it cannot act it leaves the match as it was.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "ai/ai.hpp"
#include "ai/detail.hpp"
#include "sim/checked.hpp"
#include "sim/production.hpp"
#include "util/mathf.hpp"

namespace ai {

using sim::MatchState;
using sim::ObjectKind;
using sim::SimObject;
using sim::Vec2;

namespace {

// A loaded miner would drop its delivery; it builds only when clearly nearer.
constexpr float kLoadedPenalty = 400.0f;
constexpr int kSiteTries = 60;
constexpr float kRingRange = 34.0f;
constexpr float kCentreRange = 40.0f;
constexpr float kCentreSector = 1.6f;
constexpr float kClearance = 5.0f;
constexpr float kGeyserReachSq = 12100.0f;
constexpr int kRefinerySites = 12;
constexpr float kRefineryRadius = 4.8f;
constexpr float kExpansionBaseDistance = 45.0f;
constexpr float kTwoPi = 6.28318548f;

bool can_pay(const MatchState& game, std::uint64_t player, ObjectKind kind) {
  const sim::Player& p = sim::player_at(game, player);
  return p.money >= sim::kind_money_cost(p.faction, kind) &&
         p.gas >= sim::kind_gas_cost(p.faction, kind);
}

}  // namespace

void ai_try_enqueue(MatchState& game, std::uint64_t player, std::uint64_t structure,
                    ObjectKind kind) {
  if (!can_pay(game, player, kind)) return;
  // Queue length, requirements and mission locks are the operation's to refuse.
  sim::enqueue_production(game, structure, kind);
}

std::optional<std::uint64_t> choose_builder(const MatchState& game, std::uint64_t player,
                                            Vec2 reference) {
  std::optional<std::uint64_t> best;
  float best_score = 0.0f;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || o.owner != player || o.kind != sim::kKindMiner) continue;
    if (std::holds_alternative<sim::order::PendingBuild>(o.order) ||
        std::holds_alternative<sim::order::Construct>(o.order)) {
      continue;
    }
    const float score =
        util::length_sq(o.pos - reference) + (o.load > 0.0f ? kLoadedPenalty : 0.0f);
    if (!best || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

void ai_place_structure(MatchState& game, std::uint64_t player, ObjectKind kind,
                        std::uint64_t anchor, bool centre_mode) {
  if (!can_pay(game, player, kind)) return;
  const SimObject& a = sim::object_at(game, anchor);
  const Vec2 p = a.pos;
  const float r = a.radius;
  const std::optional<std::uint64_t> builder = choose_builder(game, player, p);
  if (!builder) return;

  // (sin a0, cos a0) points from the anchor toward the map centre.
  const float a0 = util::atan2_f(-p.x, -p.z);
  const float d0 = r + sim::kind_stats(kind).radius + kClearance;
  for (int i = 0; i < kSiteTries; ++i) {
    const float u1 = sim::rng_f32(game.rng);
    const float u2 = sim::rng_f32(game.rng);
    float angle = 0.0f;
    float distance = 0.0f;
    if (centre_mode) {
      angle = a0 + (u1 - 0.5f) * kCentreSector;
      distance = d0 + kCentreRange * u2;
    } else {
      angle = kTwoPi * u1;
      distance = d0 + kRingRange * u2;
    }
    const float x = p.x + distance * util::sin_f(angle);
    const float z = p.z + distance * util::cos_f(angle);
    if (sim::can_build_here(game, kind, x, z, std::nullopt)) {
      sim::order_build(game, *builder, kind, x, z);
      return;
    }
  }
}

void ai_build_at_resource(MatchState& game, std::uint64_t player, std::uint64_t anchor) {
  if (!can_pay(game, player, sim::kKindRefinery)) return;
  if (game.fields.empty()) return;
  const Vec2 p = sim::object_at(game, anchor).pos;

  std::optional<std::uint64_t> geyser;
  float best_sq = 0.0f;
  for (std::uint64_t i = 0; i < game.fields.size(); ++i) {
    const sim::ResourceField& f = game.fields[i];
    if (!f.active || !f.gas) continue;
    const float d_sq = util::length_sq(f.pos - p);
    if (d_sq < kGeyserReachSq && (!geyser || d_sq < best_sq)) {
      geyser = i;
      best_sq = d_sq;
    }
  }
  if (!geyser) return;
  const Vec2 g = game.fields[*geyser].pos;
  const float g_radius = game.fields[*geyser].radius;
  const Vec2 d = sim::normalize_or_zero(p - g);

  const std::optional<std::uint64_t> builder = choose_builder(game, player, g);
  if (!builder) return;

  // An arc of sites facing the anchor, alternating between three distances from the geyser.
  for (int i = 0; i < kRefinerySites; ++i) {
    const float theta = (static_cast<float>(i) - 5.5f) * 0.25f;
    const float s = util::sin_f(theta);
    const float c = util::cos_f(theta);
    const Vec2 e{d.x * c - d.z * s, d.x * s + d.z * c};
    const float distance = g_radius + kRefineryRadius + 4.0f + 2.0f * static_cast<float>(i % 3);
    const float x = g.x + distance * e.x;
    const float z = g.z + distance * e.z;
    if (sim::can_build_here(game, sim::kKindRefinery, x, z, std::nullopt)) {
      sim::order_build(game, *builder, sim::kKindRefinery, x, z);
      return;
    }
  }
}

void ai_expand(MatchState& game, std::uint64_t player, std::uint64_t home) {
  std::uint64_t bases = 0;
  for (const SimObject& o : game.objects) {
    if (!o.alive || o.owner != player) continue;
    if (o.kind == sim::kKindMainBase || pending_build_of(o, sim::kKindMainBase)) ++bases;
  }
  if (bases > 1) return;
  const sim::Player& p = sim::player_at(game, player);
  if (p.money < sim::kind_money_cost(p.faction, sim::kKindMainBase)) return;
  const Vec2 h = sim::object_at(game, home).pos;
  if (game.deposits.empty()) return;

  // The first of the nearest free deposits, as a stable sort by distance would put it.
  std::optional<Vec2> nearest;
  float nearest_sq = 0.0f;
  for (const sim::Deposit& deposit : game.deposits) {
    bool active = false;
    for (const std::uint64_t m : deposit.members) {
      sim::check_index(m, game.fields.size(), "Feldnummer außerhalb der Feldliste");
      active = active || game.fields[m].active;
    }
    if (!active) continue;
    const bool taken =
        std::any_of(game.objects.begin(), game.objects.end(), [&](const SimObject& o) {
          return o.alive && o.kind == sim::kKindMainBase &&
                 sim::length(deposit.centre - o.pos) < kExpansionBaseDistance;
        });
    if (taken) continue;
    const float d_sq = util::length_sq(deposit.centre - h);
    if (!nearest || total_less(d_sq, nearest_sq)) {
      nearest = deposit.centre;
      nearest_sq = d_sq;
    }
  }
  if (!nearest) return;

  // Only the nearest free deposit is tried; a blocked one waits for the next think.
  const Vec2 c = *nearest;
  if (!sim::can_build_here(game, sim::kKindMainBase, c.x, c.z, std::nullopt)) return;
  const std::optional<std::uint64_t> builder = choose_builder(game, player, h);
  if (!builder) return;
  sim::order_build(game, *builder, sim::kKindMainBase, c.x, c.z);
}

}  // namespace ai
