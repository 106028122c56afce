// One think of a computer player: economy, building, research, production, then the army.
// Every step sees the money, gas and orders that the earlier steps of the same think left.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ai/ai.hpp"
#include "ai/detail.hpp"
#include "sim/checked.hpp"
#include "sim/computer_players.hpp"
#include "sim/fatal.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "util/mathf.hpp"

namespace ai {

using sim::GameRes;
using sim::ObjectKind;
using sim::SimObject;
using sim::Vec2;

namespace {

// Distance from the home structure to the rally point, measured along the line toward the map
// origin.
constexpr float kRallyDistance = 38.0f;
constexpr float kOffsetSpread = 14.0f;
// The three ranges are stored squared because they are compared with length_sq: 80, 110 and 160
// units. The comparisons are strict, so a point exactly at the limit is out of range.
constexpr float kThreatRangeSq = 6400.0f;
constexpr float kGatherRangeSq = 12100.0f;
constexpr float kGasMinerReachSq = 25600.0f;
// Must stay below the 200 above which command_army puts the threshold back to its base value;
// otherwise growth by repeated launches would trigger that reset.
constexpr std::uint32_t kThresholdCap = 90;
// Counted in thinks, not seconds, so a faster reaction also retargets faster: about 18 seconds at
// an interval of 3, about 3 seconds at 0.5.
constexpr std::int32_t kRetargetThinks = 6;
// Caps only the part that grows with the bases; queue_miners adds 2 on top, so the highest target
// is 40.
constexpr std::uint32_t kMaxMinersWanted = 38;

struct MixRow {
  ObjectKind kind;
  float share;
};
// Shares of the army that shipyards aim for; they add up to 0.95.
constexpr std::array<MixRow, 6> kShipyardMix{{
    {sim::kKindInterceptor, 0.28f},
    {sim::kKindGunship, 0.22f},
    {sim::kKindFlakFrigate, 0.16f},
    {sim::kKindTorpedoBoat, 0.12f},
    {sim::kKindBomber, 0.12f},
    {sim::kKindScout, 0.05f},
}};

// Siege first: it unlocks bombers; the last two faction researches are never wanted.
constexpr std::array<sim::ResearchType, 11> kResearchPriority{7, 0, 3, 8, 1, 4, 9, 6, 2, 5, 10};

// Both values are army supply. The base is needed for the first launch, and the step is added
// after each launch so that the next one waits for a larger army.
struct AggressionValues {
  std::uint32_t base_threshold;
  std::uint32_t step;
};

// Unknown aggression values behave like normal, as at set-up.
AggressionValues aggression_values(std::uint8_t aggression) {
  // With aggressive play the launches need 7, 13, 19 supply and so on; defensive play starts at 22
  // and goes to 32, 42, each up to kThresholdCap.
  switch (aggression) {
    case sim::kAggressionDefensiv:
      return {22, 10};
    case sim::kAggressionAggressiv:
      return {7, 6};
    default:
      return {10, 7};
  }
}

// Tests two inclusive ranges of kind numbers, so renumbering kinds or inserting one inside a range
// silently changes who counts as army and who receives army orders.
bool is_army_kind(ObjectKind kind) {
  return (kind >= sim::kKindScout && kind <= sim::kKindBattleship) ||
         (kind >= sim::kKindTorpedoBoat && kind <= sim::kKindBattlecruiser);
}

bool has_target(const SimObject& o) {
  return o.target.has_value();
}

// An AttackMove order does not count. Units under way to a point can therefore be redirected,
// while units ordered onto a specific object are left alone.
bool attacking_order(const SimObject& o) {
  return std::holds_alternative<sim::order::Attack>(o.order);
}

// Gives the field in whatever phase the mining order is, so a miner carrying its load home still
// counts for its field.
std::optional<std::uint64_t> mine_field(const SimObject& o) {
  if (const auto* mine = std::get_if<sim::order::Mine>(&o.order)) return mine->field;
  return std::nullopt;
}

// The player's lists of one think, as object numbers in ascending order.
struct WorkingSets {
  // Unfinished structures are in the list too; code that needs a working one has to test
  // `finished` itself.
  std::vector<std::uint64_t> structures;
  std::vector<std::uint64_t> main_bases;
  std::vector<std::uint64_t> miners;
  std::vector<std::uint64_t> army;
  bool any_own = false;
};

// Taken once at the start of a think and not refreshed. A structure placed later in that think is
// missing from these lists, which is why planned_count scans the objects again.
WorkingSets working_sets(const GameRes& game, std::uint64_t player) {
  WorkingSets sets;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || o.owner != player) continue;
    sets.any_own = true;
    if (sim::is_structure(o.kind)) sets.structures.push_back(i);
    if (o.kind == sim::kKindMainBase) sets.main_bases.push_back(i);
    if (o.kind == sim::kKindMiner) sets.miners.push_back(i);
    if (is_army_kind(o.kind)) sets.army.push_back(i);
  }
  return sets;
}

// Own objects of the kind plus own miners on their way to build one; counted anew at every use
// so that a build order given earlier in the same think counts.
std::uint64_t planned_count(const GameRes& game, std::uint64_t player, ObjectKind kind) {
  // Sites count as soon as they exist: one finished shipyard, one site and one miner on its way to
  // build another give 3. This keeps the limits in think from ordering the same building again
  // while it is under way.
  std::uint64_t n = 0;
  for (const SimObject& o : game.objects) {
    if (!o.alive || o.owner != player) continue;
    if (o.kind == kind) ++n;
    if (pending_build_of(o, kind)) ++n;
  }
  return n;
}

bool has_finished(const GameRes& game, std::uint64_t player, ObjectKind kind) {
  return std::any_of(game.objects.begin(), game.objects.end(), [&](const SimObject& o) {
    return o.alive && o.owner == player && o.kind == kind && o.finished;
  });
}

// Looks only at the numbers in the list and does not test `alive`, relying on working_sets having
// filtered the dead at the start of the think.
std::uint64_t count_finished(const GameRes& game, const std::vector<std::uint64_t>& structures,
                             ObjectKind kind) {
  return static_cast<std::uint64_t>(std::count_if(
      structures.begin(), structures.end(),
      [&](std::uint64_t s) { return game.objects[s].kind == kind && game.objects[s].finished; }));
}

// Returns false for an empty list. The range has to be passed squared.
bool near_any(const GameRes& game, const std::vector<std::uint64_t>& structures, Vec2 p,
              float range_sq) {
  return std::any_of(structures.begin(), structures.end(), [&](std::uint64_t s) {
    return util::length_sq(game.objects[s].pos - p) < range_sq;
  });
}

// Sends the unit to the point with a fresh scatter of up to 7 units in each direction.
void attack_move_near(GameRes& game, std::uint64_t unit, Vec2 point) {
  // Two draws per call from the game's shared generator, the first for x and the second for z.
  // Adding, dropping or reordering calls shifts the random numbers that later code gets.
  const float u1 = sim::rng_f32(game.rng);
  const float u2 = sim::rng_f32(game.rng);
  const Vec2 offset{kOffsetSpread * (u1 - 0.5f), kOffsetSpread * (u2 - 0.5f)};
  // Replaces the current order but leaves `target` as it is; a caller that wants the unit to let
  // go of its target must reset it first.
  game.objects[unit].order = sim::order::AttackMove{point + offset, 0};
}

void send_idle_miners_to_fields(GameRes& game, const std::vector<std::uint64_t>& miners) {
  if (game.fields.empty()) return;
  for (const std::uint64_t m : miners) {
    SimObject& miner = game.objects[m];
    if (!std::holds_alternative<sim::order::Idle>(miner.order)) continue;
    const std::optional<std::uint64_t> field = sim::nearest_asteroid_field(game, miner.pos);
    if (!field) continue;
    // A miner that still carries cargo starts in the returning phase and so brings it home first;
    // an empty one flies straight to the field.
    miner.order = sim::order::Mine{
        *field, 0.0f, miner.load > 0.0f ? sim::order::kMineReturning : sim::order::kMineFlying};
    miner.target.reset();
  }
}

// Own-faction build sites that nobody works on get the nearest free miner. The other
// factions' sites build themselves.
void staff_build_sites(GameRes& game, std::uint64_t player,
                       const std::vector<std::uint64_t>& structures) {
  // The sites are collected before any miner is assigned, so the staffing test sees the orders as
  // they stood before this step.
  std::vector<std::uint64_t> unattended;
  for (const std::uint64_t s : structures) {
    const SimObject& site = game.objects[s];
    if (site.finished || site.faction != 0) continue;
    const bool staffed =
        std::any_of(game.objects.begin(), game.objects.end(), [s](const SimObject& o) {
          const auto* construct = std::get_if<sim::order::Construct>(&o.order);
          return o.alive && construct != nullptr && construct->site == s;
        });
    if (!staffed) unattended.push_back(s);
  }
  for (const std::uint64_t s : unattended) {
    // Chosen anew for each site, after the assignments for the earlier ones. If no miner is
    // available the site stays unattended and is tried again at the next think.
    const std::optional<std::uint64_t> miner = choose_builder(game, player, game.objects[s].pos);
    if (miner) sim::assign_to_construction(game, *miner, s);
  }
}

void queue_miners(GameRes& game, std::uint64_t player, const WorkingSets& sets) {
  // One base gives 17 miners, two give 32, and from three on the cap applies: min(45, 38) + 2 =
  // 40. Unfinished bases raise the target as well, although only finished ones produce.
  const std::uint64_t target =
      std::min<std::uint64_t>(15 * sets.main_bases.size(), kMaxMinersWanted) + 2;
  // Queue entries count as miners already owned, so those in production are not ordered a second
  // time.
  std::uint64_t have = sets.miners.size();
  for (const std::uint64_t b : sets.main_bases) have += game.objects[b].queue.size();
  for (const std::uint64_t b : sets.main_bases) {
    const SimObject& base = game.objects[b];
    // Keeps at most two entries in a base's queue, so money is not tied up in long queues. A base
    // adds no more than one miner per think.
    if (base.finished && base.queue.size() <= 1 && have < target) {
      ai_try_enqueue(game, player, b, sim::kKindMiner);
    }
  }
}

void build_supply_depot(GameRes& game, std::uint64_t player, const WorkingSets& sets,
                        std::uint64_t home) {
  // Counts depots under construction and miners still flying to build one, so a shortage is not
  // answered with a new depot at every think.
  std::uint64_t in_progress = 0;
  for (const std::uint64_t s : sets.structures) {
    const SimObject& o = game.objects[s];
    if (o.kind == sim::kKindSupply && !o.finished) ++in_progress;
  }
  for (const SimObject& o : game.objects) {
    if (o.alive && o.owner == player && pending_build_of(o, sim::kKindSupply)) ++in_progress;
  }
  const auto yards =
      static_cast<std::uint32_t>(count_finished(game, sets.structures, sim::kKindShipyard));
  const sim::Player& p = game.players[player];
  // One depot at a time is enough for a small economy; with two finished shipyards two may be in
  // progress at once.
  const std::uint64_t allowed = yards < 2 ? 1 : 2;
  // The sum wraps like the 32-bit counters it is made of.
  const std::uint32_t soon_used = p.supply_used + 3u * yards + 4u;
  // Builds ahead of need by reserving 3 supply per finished shipyard plus 4. With two yards, 30
  // used and a cap of 40, 30 + 6 + 4 reaches 40 and a depot is ordered. From a cap of 200 on, none
  // is added.
  if (p.supply_cap < 200 && in_progress < allowed && soon_used >= p.supply_cap) {
    ai_place_structure(game, player, sim::kKindSupply, home, false);
  }
}

void move_a_miner_to_gas(GameRes& game, const WorkingSets& sets) {
  const std::uint64_t refineries = count_finished(game, sets.structures, sim::kKindRefinery);
  std::uint64_t gas_miners = 0;
  for (const std::uint64_t m : sets.miners) {
    const std::optional<std::uint64_t> field = mine_field(game.objects[m]);
    if (!field) continue;
    // This pass covers the field number of each mining miner, which is why the second loop can
    // index the fields without checking again.
    sim::check_index(*field, game.fields.size(), "Feldnummer außerhalb der Feldliste");
    if (game.fields[*field].gas) ++gas_miners;
  }
  // Three gas miners per finished refinery. Without a refinery this is 0 >= 0 and nobody moves.
  // Below the limit at most one miner switches per think, so staffing a new refinery takes several
  // thinks.
  if (gas_miners >= 3 * refineries) return;

  for (const std::uint64_t m : sets.miners) {
    SimObject& miner = game.objects[m];
    const std::optional<std::uint64_t> field = mine_field(miner);
    // Only empty miners are taken, so no cargo is carried off to a geyser. The negated comparison
    // also passes over a load that is not a number.
    if (!field || game.fields[*field].gas || !(miner.load <= 0.0f)) continue;
    // Only this first asteroid miner is considered, geyser in reach or not.
    std::optional<std::uint64_t> geyser;
    float best_sq = 0.0f;
    for (std::uint64_t i = 0; i < game.fields.size(); ++i) {
      const sim::ResourceField& f = game.fields[i];
      if (!f.active || !f.gas) continue;
      const float d_sq = util::length_sq(f.pos - miner.pos);
      // Keeps the nearest active geyser closer than 160 units; at equal distance the lower field
      // number stays.
      if (d_sq < kGasMinerReachSq && (!geyser || d_sq < best_sq)) {
        geyser = i;
        best_sq = d_sq;
      }
    }
    if (geyser) {
      miner.order = sim::order::Mine{*geyser, 0.0f, sim::order::kMineFlying};
      miner.target.reset();
    }
    return;
  }
}

// Goes through the finished labs without running research and starts at most one topic in each.
void start_research(GameRes& game, std::uint64_t player, const WorkingSets& sets) {
  for (const std::uint64_t s : sets.structures) {
    const SimObject& lab = game.objects[s];
    if (lab.kind != sim::kKindLab || !lab.finished || lab.researching) continue;
    for (const sim::ResearchType type : kResearchPriority) {
      // A truthy result means the request is refused, so the next type in priority order is tried.
      if (sim::check_research_request(game, player, type)) continue;
      // The first acceptable type or nothing: cheaper ones further down wait.
      const sim::Player& p = game.players[player];
      const sim::ResearchCost cost = sim::research_costs[type];
      if (p.money >= cost.money && p.gas >= cost.gas) sim::enqueue_research(game, s, type);
      break;
    }
  }
}

std::uint64_t count_kind(const GameRes& game, const std::vector<std::uint64_t>& units,
                         ObjectKind kind) {
  return static_cast<std::uint64_t>(std::count_if(
      units.begin(), units.end(), [&](std::uint64_t u) { return game.objects[u].kind == kind; }));
}

// One bit per kind, set when the kind is barred: a mask of binary 100 locks kind 2 only.
bool locked(const sim::Player& p, ObjectKind kind) {
  return ((p.locked_kinds >> kind) & 1u) != 0;
}

// Same layout as the lock mask with the opposite sense: here a set bit means the topic is done and
// available.
bool researched(const sim::Player& p, sim::ResearchType type) {
  return ((p.research >> type) & 1u) != 0;
}

// The kind that brings the army closest to the shipyard mix.
ObjectKind line_kind(const GameRes& game, const sim::Player& p,
                     const std::vector<std::uint64_t>& army) {
  std::optional<ObjectKind> best;
  float best_score = 0.0f;
  // The extra one stands for the ship about to be built and keeps the division valid for an empty
  // army.
  const auto size_plus_one = static_cast<float>(army.size() + 1);
  for (const MixRow& row : kShipyardMix) {
    if (locked(p, row.kind)) continue;
    if (row.kind == sim::kKindBomber && !researched(p, sim::kResearchSiege)) continue;
    // The lowest score is the largest shortfall. An empty army gives interceptors -0.28 and picks
    // them; with one interceptor their score is 1/2 - 0.28 = 0.22, so gunships at -0.22 come next.
    const float score =
        static_cast<float>(count_kind(game, army, row.kind)) / size_plus_one - row.share;
    if (!best || total_less(score, best_score)) {
      best = row.kind;
      best_score = score;
    }
  }
  // Reached without a candidate only when each row of the mix is barred.
  return best.value_or(sim::kKindInterceptor);
}

// The tests run in order of priority: support ships in proportion to the army, then
// battlecruisers, then battleships, with the carrier as the fallback. An earlier match hides the
// later ones.
ObjectKind heavy_kind(const GameRes& game, const sim::Player& p,
                      const std::vector<std::uint64_t>& army, float t) {
  const std::uint64_t n = army.size();
  auto c = [&](ObjectKind kind) { return count_kind(game, army, kind); };
  const std::uint64_t c6 = c(sim::kKindRepair);
  const std::uint64_t c7 = c(sim::kKindCarrier);
  const std::uint64_t c8 = c(sim::kKindBattleship);
  const std::uint64_t c18 = c(sim::kKindShieldCruiser);
  const std::uint64_t c19 = c(sim::kKindBattlecruiser);
  // Battlecruisers never outnumber carriers by more than the one being ordered, and their
  // allowance rises by one every 300 seconds: a third needs at least two carriers and a time above
  // 720.
  const bool want19 = c7 >= c19 && c7 > 0 && static_cast<float>(c19) < 1.0f + (t - 420.0f) / 300.0f;
  // The same scheme for battleships, one more every 400 seconds: with two in the army, the next
  // has to wait until the time exceeds 1000.
  const bool want8 = c7 > 0 && static_cast<float>(c8) < 1.0f + (t - 600.0f) / 400.0f;
  // Integer division: an army of 8 to 15 wants one repair ship, 16 to 23 wants two. The shield
  // cruiser rule below works the same way in tens.
  if (n >= 8 && c6 < n / 8) return sim::kKindRepair;
  if (n >= 10 && c18 < n / 10 && !locked(p, sim::kKindShieldCruiser)) {
    return sim::kKindShieldCruiser;
  }
  if (t > 420.0f && !locked(p, sim::kKindBattlecruiser) && want19) return sim::kKindBattlecruiser;
  if (t <= 600.0f) return sim::kKindCarrier;
  if (researched(p, sim::kResearchFlagship) && !locked(p, sim::kKindBattleship) && want8) {
    return sim::kKindBattleship;
  }
  return sim::kKindCarrier;
}

void produce_ships(GameRes& game, std::uint64_t player, const WorkingSets& sets,
                   std::uint64_t army_supply, float t) {
  // The supply was summed at the start of the think and covers only ships in the field, not those
  // still queued.
  if (army_supply >= game.ai_settings.army_max) return;
  const sim::Player& p = game.players[player];
  // Both kinds are chosen once from the army as it stands, so the yards of one type order the same
  // ship within a think; the mix evens out over later thinks.
  const ObjectKind line = line_kind(game, p, sets.army);
  const ObjectKind heavy = heavy_kind(game, p, sets.army, t);
  for (const std::uint64_t s : sets.structures) {
    const SimObject& o = game.objects[s];
    if (!o.finished) continue;
    // A shipyard keeps one ship waiting behind the current one. A large shipyard gets a new order
    // only when empty, so its choice of costly ship reflects the latest army.
    if (o.kind == sim::kKindShipyard && o.queue.size() < 2) {
      ai_try_enqueue(game, player, s, line);
    } else if (o.kind == sim::kKindLargeShipyard && o.queue.empty()) {
      ai_try_enqueue(game, player, s, heavy);
    }
  }
}

// The first enemy ship (drones aside) near any of the player's structures; enemy miners count.
std::optional<std::uint64_t> find_threat(const GameRes& game, std::uint64_t player,
                                         const std::vector<std::uint64_t>& structures) {
  const std::uint8_t team = sim::team_of(game, player);
  // The lowest object number wins, not the nearest ship. While that ship stays in range, the army
  // is not pulled back and forth between several intruders.
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || sim::team_of(game, o.owner) == team) continue;
    if (o.kind >= sim::kKindDrone && o.kind <= sim::kKindRefinery) continue;
    if (near_any(game, structures, o.pos, kThreatRangeSq)) return i;
  }
  return std::nullopt;
}

// Picks the enemy structure nearest to the player's home, not to the army, so the choice does not
// change as the army moves. Empty when no enemy structure is left.
std::optional<Vec2> attack_point(const GameRes& game, std::uint64_t player, Vec2 home) {
  const std::uint8_t team = sim::team_of(game, player);
  std::optional<Vec2> best;
  float best_sq = 0.0f;
  for (const SimObject& o : game.objects) {
    if (!o.alive || !sim::is_structure(o.kind) || sim::team_of(game, o.owner) == team) continue;
    const float d_sq = util::length_sq(o.pos - home);
    if (!best || d_sq < best_sq) {
      best = o.pos;
      best_sq = d_sq;
    }
  }
  return best;
}

// First settles whether attacking is permitted, then either defends, launches or gathers, and
// finally steers a running attack. The `attacking` flag may change in the first two parts, and the
// last part acts on the new value in the same think.
void command_army(GameRes& game, std::uint64_t player, const WorkingSets& sets,
                  std::uint64_t army_supply, Vec2 home, Vec2 rally, float t) {
  sim::AiState& state = game.ai[player];
  const sim::AiSettings& settings = game.ai_settings;
  const AggressionValues values = aggression_values(settings.aggression);

  // Multiplied in 64 bits before the conversion, so a large minute count cannot wrap. A setting of
  // 5 allows attacks from second 300; passive players never get permission.
  const bool allowed = settings.aggression != sim::kAggressionPassiv &&
                       t >= static_cast<float>(std::uint64_t{60} * settings.first_attack_minutes);
  if (allowed && state.attack_threshold > 200) state.attack_threshold = values.base_threshold;
  // When permission is gone during an attack, targets are dropped and the army goes to the rally
  // point. The defence branch below then still runs and can redirect these units at once, since
  // they hold neither a target nor an Attack order.
  if (!allowed && state.attacking) {
    state.attacking = false;
    for (const std::uint64_t u : sets.army) {
      game.objects[u].target.reset();
      attack_move_near(game, u, rally);
    }
  }

  if (!state.attacking) {
    const std::optional<std::uint64_t> threat = find_threat(game, player, sets.structures);
    // Production stops at army_max, so a higher threshold might never be met: with a threshold of
    // 30 and a maximum of 20 the attack starts at 20. The floor of 4 keeps a tiny maximum from
    // launching next to nothing.
    const std::uint64_t launch_at = std::min<std::uint64_t>(
        state.attack_threshold, std::max<std::uint64_t>(settings.army_max, 4));
    // Defence comes before launching. It does not set `attacking`, so the launch is merely put off
    // until the threat is gone.
    if (threat) {
      const Vec2 at = game.objects[*threat].pos;
      for (const std::uint64_t u : sets.army) {
        const SimObject& o = game.objects[u];
        if (!has_target(o) && !attacking_order(o)) attack_move_near(game, u, at);
      }
    } else if (allowed && army_supply >= launch_at) {
      state.attacking = true;
      // Zero makes the decrement further down give -1, so the new attack picks its target in this
      // same think instead of waiting for a full countdown.
      state.retarget_countdown = 0;
      // Added in 64 bits, then capped. Normal play goes 10, 17, 24 and on to 87, where the next
      // step would give 94 and the cap makes it 90.
      state.attack_threshold = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          std::uint64_t{state.attack_threshold} + values.step, kThresholdCap));
    } else {
      for (const std::uint64_t u : sets.army) {
        const SimObject& o = game.objects[u];
        if (has_target(o) || !std::holds_alternative<sim::order::Idle>(o.order)) continue;
        // Idle units within 110 units of any own structure stay where they are; only stragglers
        // farther out are called back.
        if (!near_any(game, sets.structures, o.pos, kGatherRangeSq))
          attack_move_near(game, u, rally);
      }
    }
  }

  if (!state.attacking) return;
  // Counts ships, while the launch test counts supply. The remaining ships keep their present
  // orders and are gathered once they are idle.
  if (sets.army.size() < 3) {
    state.attacking = false;
    return;
  }
  // After a retarget sets the counter to 6, the next five thinks leave here and the sixth
  // retargets.
  --state.retarget_countdown;
  if (state.retarget_countdown > 0) return;
  state.retarget_countdown = kRetargetThinks;
  const std::optional<Vec2> target = attack_point(game, player, home);
  // The attack stays on without a target; the countdown was already renewed, so the search repeats
  // after another six thinks.
  if (!target) return;
  for (const std::uint64_t u : sets.army) {
    const SimObject& o = game.objects[u];
    if (!has_target(o) && !attacking_order(o)) attack_move_near(game, u, *target);
  }
}

void think(GameRes& game, std::uint64_t player) {
  const WorkingSets sets = working_sets(game, player);
  // Without a structure there is no home to build around or to measure from, so remaining ships
  // get no orders from this think.
  if (!sets.any_own || sets.structures.empty()) return;

  const std::uint64_t home =
      sets.main_bases.empty() ? sets.structures.front() : sets.main_bases.front();
  const Vec2 h = game.objects[home].pos;
  // The angle points from home toward the map origin, with sine for x and cosine for z. Home at
  // (-100, 0) gives a quarter turn and a rally point at (-62, 0).
  const float a = util::atan2_f(-h.x, -h.z);
  const Vec2 rally{h.x + kRallyDistance * util::sin_f(a), h.z + kRallyDistance * util::cos_f(a)};
  std::uint64_t army_supply = 0;
  for (const std::uint64_t u : sets.army)
    army_supply += sim::kind_stats(game.objects[u].kind).supply;
  const float t = game.time;
  const sim::AiSettings& settings = game.ai_settings;
  const std::uint64_t miners = sets.miners.size();

  send_idle_miners_to_fields(game, sets.miners);
  staff_build_sites(game, player, sets.structures);
  queue_miners(game, player, sets);
  build_supply_depot(game, player, sets, home);

  using sim::kKindShipyard;
  if (miners > 7 && planned_count(game, player, kKindShipyard) == 0) {
    ai_place_structure(game, player, kKindShipyard, home, false);
  }
  // The limit counts planned yards after the step above, so a player without any can order two in
  // one think: the first raises the count to 1, which still passes here.
  if (t > 200.0f && planned_count(game, player, kKindShipyard) <= 1) {
    ai_place_structure(game, player, kKindShipyard, home, false);
  }
  if (settings.defend) {
    if (t > 150.0f && planned_count(game, player, sim::kKindDefence) == 0) {
      ai_place_structure(game, player, sim::kKindDefence, home, true);
    }
    if (t > 330.0f && planned_count(game, player, sim::kKindDefence) <= 2) {
      ai_place_structure(game, player, sim::kKindDefence, home, true);
    }
  }
  // Tests for a finished shipyard, not a planned one, so the large yard is not ordered while the
  // first is still a site.
  if (t > 270.0f && has_finished(game, player, kKindShipyard) &&
      planned_count(game, player, sim::kKindLargeShipyard) == 0) {
    ai_place_structure(game, player, sim::kKindLargeShipyard, home, false);
  }
  if (miners > 7 && planned_count(game, player, sim::kKindRefinery) == 0) {
    ai_build_at_resource(game, player, home);
  }
  if (t > 420.0f && has_finished(game, player, sim::kKindRefinery) &&
      planned_count(game, player, sim::kKindRefinery) <= 1) {
    ai_build_at_resource(game, player, home);
  }
  // Runs after the refinery orders, but counts only finished refineries, so miners move to gas
  // once one is working.
  move_a_miner_to_gas(game, sets);
  if (t > 220.0f && has_finished(game, player, kKindShipyard) &&
      planned_count(game, player, sim::kKindLab) == 0) {
    ai_place_structure(game, player, sim::kKindLab, home, false);
  }
  start_research(game, player, sets);
  if (settings.expand && t > 380.0f) ai_expand(game, player, home);
  if (t > 560.0f && planned_count(game, player, kKindShipyard) <= 2) {
    ai_place_structure(game, player, kKindShipyard, home, false);
  }
  produce_ships(game, player, sets, army_supply, t);

  for (const std::uint64_t s : sets.structures) {
    SimObject& o = game.objects[s];
    // A rally that is already set is kept. Main bases are left out, so the miners they produce are
    // not sent to the army's meeting point.
    if (o.kind != sim::kKindMainBase && o.rally_kind == sim::kRallyNone) {
      o.rally_point = rally;
      o.rally_kind = sim::kRallyPoint;
    }
  }
  command_army(game, player, sets, army_supply, h, rally, t);
}

}  // namespace

// Higher reaction numbers think more often; from 3 upward the interval stays at half a second.
float think_interval(std::uint64_t reaction) {
  switch (reaction) {
    case 0:
      return 3.0f;
    case 1:
      return 2.0f;
    case 2:
      return 1.0f;
    default:
      return 0.5f;
  }
}

void ai_think(GameRes& game, std::uint64_t player, float dt) {
  // Players and computer states are separate lists, so the same number is checked against both
  // before either is used.
  sim::check_index(player, game.players.size(), "Spielernummer außerhalb der Spielerliste");
  sim::check_index(player, game.ai.size(), "Spielernummer außerhalb der Computerspieler");
  sim::AiState& state = game.ai[player];
  state.think_timer -= dt;
  if (state.think_timer > 0.0f) return;
  // Set, not added: an overshoot is dropped.
  state.think_timer = think_interval(game.ai_settings.reaction);
  think(game, player);
}

// Hands the simulation a pointer to ai_think, so its signature has to match what the simulation
// calls.
void install_ai() {
  sim::install_computer_think(&ai_think);
}

}  // namespace ai
