/*
 * Spends and returns players' money and gas for build orders, ship production and research, and
 * applies a finished research to live objects. Requests pass their other refusals before they
 * reach pay(), so a refused one costs nothing; the money paid is then kept in the miner's order or
 * the queue entry. A miner's order may hold a building that is paid but not yet placed, which is
 * why replacing an order starts with a refund. Research is a bit mask per player, read both for
 * permission checks and for stat multipliers.
 */
#include "sim/production.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/checked.hpp"

namespace sim {
namespace {

// A shift by 32 or more is undefined for a 32-bit word, so such a bit counts as not set: a kind 40
// would never be found locked.
bool bit_set(std::uint32_t word, unsigned bit) {
  return bit < 32 && (word >> bit & 1u) != 0;
}

void say_not_enough(MatchState& game, std::uint64_t player, std::string_view word) {
  push_player_message(game, player, std::string("Nicht genug ").append(word));
}

// Checks money, then gas, and pays when both suffice; refuses with the faction's word.
bool pay(MatchState& game, std::uint64_t player, float money, float gas) {
  // Both amounts are compared before either is deducted, so no money is lost when the gas falls
  // short. An exact match suffices: 100 money pays a price of 100 and leaves 0.
  Player& p = player_at(game, player);
  const FactionTraits& traits = faction_traits(p.faction);
  if (money > p.money) {
    say_not_enough(game, player, traits.money_word);
    return false;
  }
  if (gas > p.gas) {
    say_not_enough(game, player, traits.gas_word);
    return false;
  }
  p.money -= money;
  p.gas -= gas;
  return true;
}

float distance(util::Vec2 a, util::Vec2 b) {
  return std::sqrt(util::length_sq(a - b));
}

// Projects p onto the line through a and b and clamps the foot to the segment. With a = (0, 0), b
// = (10, 0) and p = (13, 4), t is 1.3, clamped to 1, and the distance is measured to b: 5.
float distance_to_segment(util::Vec2 p, util::Vec2 a, util::Vec2 b) {
  const util::Vec2 ab = b - a;
  const float len2 = util::length_sq(ab);
  // A segment of almost no length counts as a point, which avoids a division by zero.
  if (len2 < 0.000001f) return distance(p, a);
  const float t = std::clamp(util::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return distance(p, a + ab * t);
}

}  // namespace

bool refund_pending_build(MatchState& game, std::uint64_t miner) {
  SimObject& m = object_at(game, miner);
  const auto* pending = std::get_if<order::PendingBuild>(&m.order);
  if (pending == nullptr) return false;
  Player& p = player_at(game, m.owner);
  // The money comes from the order, while the gas is looked up again by kind. Both are read before
  // the order is replaced, because `pending` points into it.
  p.money += pending->paid;
  p.gas += kind_gas_cost(p.faction, pending->kind);
  m.order = Order{};
  return true;
}

void refund_blocked_site(MatchState& game, std::uint64_t miner) {
  if (!refund_pending_build(game, miner)) return;
  push_player_text(game, object_at(game, miner).owner, "Bauplatz blockiert – Kosten erstattet");
}

void order_build(MatchState& game, std::uint64_t miner, ObjectKind kind, float x, float z) {
  const std::uint64_t owner = object_at(game, miner).owner;
  if (bit_set(player_at(game, owner).locked_kinds, kind)) return;
  const Faction faction = player_at(game, owner).faction;
  const float money = kind_money_cost(faction, kind);
  const float gas = kind_gas_cost(faction, kind);

  // Refunding before paying lets the old order count toward the new price: with 50 money and 100
  // in the pending order, a building for 120 is affordable. If it still does not suffice, the
  // refunded order stays cancelled; a miner without one keeps what it was doing.
  refund_pending_build(game, miner);
  if (!pay(game, owner, money, gas)) return;

  SimObject& m = object_at(game, miner);
  std::optional<std::uint64_t> field;
  // The refund above touches only pending build orders, so a Mine order is still here to read and
  // its field moves into the new order.
  if (const auto* mine = std::get_if<order::Mine>(&m.order)) field = mine->field;
  m.order = Order{order::PendingBuild{.field = field, .site = {x, z}, .paid = money, .kind = kind}};
}

void assign_to_construction(MatchState& game, std::uint64_t miner, std::uint64_t site) {
  // The previous work is copied out before the order is overwritten. A mining miner notes its
  // field with resume 1; one already constructing passes on what it had noted, so moving from site
  // to site does not lose the field.
  std::uint64_t resume = 0;
  std::uint64_t field = 0;
  {
    const SimObject& m = object_at(game, miner);
    if (const auto* mine = std::get_if<order::Mine>(&m.order)) {
      resume = 1;
      field = mine->field;
    } else if (const auto* construct = std::get_if<order::Construct>(&m.order)) {
      resume = construct->resume;
      field = construct->field;
    }
  }
  refund_pending_build(game, miner);
  SimObject& m = object_at(game, miner);
  m.order = Order{order::Construct{.resume = resume, .field = field, .site = site}};
  m.target.reset();
}

bool can_build_here(const MatchState& game, ObjectKind kind, float x, float z,
                    std::optional<std::uint64_t> ignore) {
  // Comparisons with NaN are false, so without this check such a position would pass the tests
  // below.
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  const float r = kind_stats(kind).radius;
  const float h = game.half_size > 1.0f ? game.half_size : 300.0f;
  // With half-size 300 and radius 5 the centre may lie at most 293 from the middle on either axis.
  if (std::abs(x) > h - r - 2.0f || std::abs(z) > h - r - 2.0f) return false;
  const util::Vec2 p{x, z};

  for (const WallSegment& wall : game.walls) {
    if (distance_to_segment(p, wall.a, wall.b) - wall.radius < 3.0f + r) return false;
  }
  for (const ResourceField& field : game.fields) {
    if (field.active && field.radius + r + 3.0f > distance(p, field.pos)) return false;
  }
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive) continue;
    if (is_structure(o.kind) && o.radius + r + 2.0f > distance(p, o.pos)) return false;
    // Sites ordered but not yet placed count too, whoever owns them, so planned buildings cannot
    // overlap. An empty `ignore` differs from each index and exempts no site.
    const auto* pending = std::get_if<order::PendingBuild>(&o.order);
    if (pending != nullptr && ignore != i &&
        kind_stats(pending->kind).radius + r + 2.0f > distance(p, pending->site)) {
      return false;
    }
  }
  return true;
}

void enqueue_production(MatchState& game, std::uint64_t structure, ObjectKind kind) {
  const std::uint64_t owner = object_at(game, structure).owner;
  const Player& p = player_at(game, owner);
  if (bit_set(p.locked_kinds, kind)) {
    push_player_text(game, owner, "In dieser Mission noch nicht verfügbar");
    return;
  }
  // Two kinds wait for a research before they may be produced.
  const std::optional<ResearchType> unlock = kind == kKindBomber ? kResearchSiege
                                             : kind == kKindBattleship
                                                 ? kResearchFlagship
                                                 : std::optional<ResearchType>{};
  if (unlock && !bit_set(p.research, *unlock)) {
    push_player_message(
        game, owner, std::string("Benötigt Forschung: ").append(research_name(p.faction, *unlock)));
    return;
  }
  if (object_at(game, structure).queue.size() >= kQueueLimit) {
    push_player_text(game, owner, "Produktionsschleife voll");
    return;
  }
  const float money = kind_money_cost(p.faction, kind);
  if (!pay(game, owner, money, kind_gas_cost(p.faction, kind))) return;
  object_at(game, structure).queue.push_back(QueueEntry{.kind = kind, .paid = money});
}

void enqueue_research(MatchState& game, std::uint64_t structure, std::uint8_t type) {
  // The type indexes research_costs below, so it is bounded first.
  if (type >= kResearchCount) return;
  const SimObject& s = object_at(game, structure);
  if (s.kind != research_building(type) || !s.finished || s.researching) return;
  const std::uint64_t owner = s.owner;
  if (auto refusal = check_research_request(game, owner, type)) {
    push_player_message(game, owner, std::move(*refusal));
    return;
  }
  const ResearchCost& cost = research_costs[type];
  if (!pay(game, owner, cost.money, cost.gas)) return;
  SimObject& started = object_at(game, structure);
  started.researching = true;
  started.research_type = type;
  started.work_progress = 0.0f;
}

std::optional<std::string> check_research_request(const MatchState& game, std::uint64_t player,
                                                  ResearchType type) {
  const Player& p = player_at(game, player);
  if (bit_set(p.research, type)) return "Bereits erforscht";
  if (bit_set(p.locked_research, type)) return "In dieser Mission noch nicht verfügbar";
  if (auto needed = research_prerequisite(type); needed && !bit_set(p.research, *needed)) {
    return std::string("Benötigt: ").append(research_name(p.faction, *needed));
  }
  // A running research is found through the objects that carry it, so a second building cannot
  // start the same type, and a destroyed one no longer blocks it.
  for (const SimObject& o : game.objects) {
    if (o.alive && o.owner == player && o.researching && o.research_type == type) {
      return "Wird bereits erforscht";
    }
  }
  return std::nullopt;
}

void grant_research(MatchState& game, std::uint64_t player, ResearchType type) {
  Player& p = player_at(game, player);
  // A second grant would leave the stats alone, since equal masks give a ratio of 1, but it would
  // repeat the message.
  if (bit_set(p.research, type)) return;
  const std::uint32_t before = p.research;
  p.research |= 1u << type;
  const std::uint32_t after = p.research;
  for (SimObject& o : game.objects) {
    if (!o.alive || o.owner != player) continue;
    // The multipliers cover the whole mask, so new divided by old isolates this research. Scaling
    // current and maximum hull alike keeps the share of damage: a ratio of 1.2 turns 50 of 100
    // into 60 of 120.
    const StatMultipliers old_m = stat_multipliers(o.faction, o.kind, before);
    const StatMultipliers new_m = stat_multipliers(o.faction, o.kind, after);
    const float hull = new_m.hull / old_m.hull;
    const float shield = new_m.shield / old_m.shield;
    o.hull *= hull;
    o.max_hull *= hull;
    o.shield *= shield;
    o.max_shield *= shield;
    o.speed *= new_m.speed / old_m.speed;
    o.damage *= new_m.damage / old_m.damage;
    o.range *= new_m.range / old_m.range;
  }
  push_player_message(
      game, player,
      std::string("Forschung abgeschlossen: ").append(research_name(p.faction, type)));
}

std::uint64_t builders_at_site(std::span<const SimObject> objects, std::uint64_t site) {
  if (site >= objects.size()) return 0;
  const SimObject& s = objects[site];
  std::uint64_t count = 0;
  for (const SimObject& o : objects) {
    const auto* construct = std::get_if<order::Construct>(&o.order);
    // Miners still under way do not count. Distance runs from centre to centre, so at a site of
    // radius 5 a miner must be closer than 12.
    if (o.alive && construct != nullptr && construct->site == site &&
        distance(o.pos, s.pos) < s.radius + 7.0f) {
      ++count;
    }
  }
  return count;
}

}  // namespace sim
