/*
 * Turns a campaign mission record into a running match. The public start functions check the
 * mission number, resolve the map and give each player a start point before the game is created,
 * because the game is built from that map. The human player's limits, money and gas are then set,
 * and extra ships, supply and fixed structures are spawned in that order. Last, messages, waves
 * and the objective are copied into the script that the match carries with it. Positions are
 * worked out relative to a player's start point and its direction to the map centre.
 */
#include "campaign/mission.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "settings/settings.hpp"
#include "sim/fatal.hpp"
#include "sim/kinds.hpp"
#include "sim/path.hpp"
#include "sim/setup.hpp"
#include "util/mathf.hpp"

namespace campaign {

namespace {

using sim::Vec2;

// Stops with an error that shows the number counted from one, as a player would count missions.
void check_mission_index(const CampaignDef& campaign, std::uint64_t index) {
  if (index >= campaign.missions.size()) {
    sim::fatal("Kampagnenmission " + std::to_string(index + 1) + " von \"" + campaign.key +
               "\" gibt es nicht");
  }
}

// One start point per player, in player order, chosen by the mission's start order; a point
// the map lacks is derived from its first start point.
std::vector<Vec2> mission_starts(const maps::MapDef& map, const CampaignMission& mission,
                                 std::size_t players) {
  // Serves only as the base for derived points; a map without start points uses a fixed corner
  // position instead.
  const Vec2 first = map.starts.empty() ? Vec2{-215.0f, -215.0f} : map.starts.front();
  const float half = maps::effective_half_size(map);
  std::vector<Vec2> starts;
  starts.reserve(players);
  for (std::size_t i = 0; i < players; ++i) {
    // With an order of {1, 0} and three players, the points used are 1, 0 and 2: the third player
    // is beyond the list and takes its own number.
    const std::uint64_t j = i < mission.start_order.size() ? mission.start_order[i] : i;
    starts.push_back(j < map.starts.size() ? map.starts[j]
                                           : maps::derived_start_point(first.x, first.z, j, half));
  }
  return starts;
}

// A mask with bit k set for every value below `count` that `allowed` does not list.
std::uint32_t locked_mask(const std::vector<std::uint8_t>& allowed, int count) {
  // Starts with the low `count` bits set and clears the allowed ones: count 4 with {0, 2} allowed
  // turns 1111 into 1010. `count` must not exceed 32.
  std::uint32_t mask = 0;
  for (int k = 0; k < count; ++k) mask |= std::uint32_t{1} << k;
  for (const std::uint8_t k : allowed) {
    // Values outside the range are ignored, which also keeps the shift within the width of the
    // mask.
    if (k < count) mask &= ~(std::uint32_t{1} << k);
  }
  return mask;
}

// The unit vector from a point toward the map centre; zero at the centre.
Vec2 toward_centre(Vec2 b) {
  return sim::normalize_or_zero(Vec2{-b.x, -b.z});
}

// A point given in a base frame: x along `d`, z along `d` turned a quarter turn toward +z.
Vec2 in_base_frame(Vec2 b, Vec2 d, float x, float z) {
  // From (-100, 0) the centre lies along (1, 0), so the frame point (10, 5) becomes (-90, 5). For
  // a base exactly at the centre `d` is zero and each point collapses onto the base.
  return {b.x + x * d.x + z * -d.z, b.z + x * d.z + z * d.x};
}

// How far a placed structure keeps from the surface of a rock wall: its radius and four units
// of room.
float placement_clearance(sim::ObjectKind kind) {
  return sim::kind_stats(kind).radius + 4.0f;
}

void place_start_units(sim::GameRes& game, const CampaignMission& mission) {
  const Vec2 b = game.starts[0];
  const Vec2 d = toward_centre(b);
  // The fleet gathers around a point 28 units in front of the base, on the side of the map centre.
  const Vec2 c{b.x + 28.0f * d.x, b.z + 28.0f * d.z};
  const sim::Faction faction = game.players[0].faction;
  // Runs on across the groups, so a second group continues the spiral instead of landing on the
  // first.
  std::uint64_t n = 0;
  for (const UnitGroup& group : mission.start_units) {
    for (std::uint64_t k = 0; k < group.count; ++k, ++n) {
      const float fn = static_cast<float>(n);
      // A radius growing with the square root keeps the spacing roughly even: ship 0 sits in the
      // middle, ship 4 at 7 units, ship 16 at 14. Each ship is turned 2.399 radians further than
      // the one before.
      const float r = std::sqrt(fn) * 3.5f;
      const float a = 2.399f * fn;
      Vec2 p{c.x + r * util::cos_f(a), c.z + r * util::sin_f(a)};
      p = sim::push_out_of_walls(game, p, 3.0f);
      sim::spawn_ship(game, 0, faction, group.kind, p.x, p.z);
    }
  }
}

// Supply structures behind the base until the start fleet has six to spare, at most six.
void place_supply(sim::GameRes& game) {
  // Counts what the human player already has, so it must run after the start ships are spawned.
  std::uint64_t used = 0;
  std::uint64_t provided = 0;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.owner != 0) continue;
    const sim::KindStats stats = sim::kind_stats(o.kind);
    if (sim::is_ship(o.kind)) {
      used += stats.supply;
    } else {
      provided += stats.capacity;
    }
  }
  const Vec2 b = game.starts[0];
  const Vec2 d = toward_centre(b);
  const sim::Faction faction = game.players[0].faction;
  const std::uint64_t per_structure = sim::kind_stats(sim::kKindSupply).capacity;
  // With 12 used, 10 provided and, say, 8 per structure, 10 is below 18, one structure is placed
  // and the loop ends. The limit of six also ends it if a structure provides nothing.
  for (int k = 0; k < 6 && provided < used + 6; ++k) {
    // The structures stand in a row 26 units behind the base, at sideways offsets of -16, 0, 16,
    // 32, 48 and 64.
    const float side = static_cast<float>(k - 1) * 16.0f;
    Vec2 p{b.x - 26.0f * d.x + side * -d.z, b.z - 26.0f * d.z + side * d.x};
    p = sim::push_out_of_walls(game, p, 9.0f);
    sim::spawn_structure(game, 0, faction, sim::kKindSupply, p.x, p.z, true);
    provided += per_structure;
  }
}

void place_structures(sim::GameRes& game, const CampaignMission& mission) {
  for (const MissionPlacement& placement : mission.placements) {
    // A party the mission does not have gets nothing.
    if (placement.player >= game.players.size()) continue;
    const Vec2 b = game.starts[placement.player];
    Vec2 p = in_base_frame(b, toward_centre(b), placement.x, placement.z);
    p = sim::push_out_of_walls(game, p, placement_clearance(placement.kind));
    sim::spawn_structure(game, placement.player, game.players[placement.player].faction,
                         placement.kind, p.x, p.z, true);
  }
}

// The switch has no default, so a compiler can warn when a new variant is not handled. DestroyAll
// and unknown values yield no special goal.
std::uint8_t goal_kind(ObjectiveVariant variant) {
  switch (variant) {
    case DestroyKind:
      return sim::kGoalDestroyKind;
    case Survive:
      return sim::kGoalHoldOut;
    case Mine:
      return sim::kGoalDeliver;
    case Build:
      return sim::kGoalOwnKind;
    case DestroyAll:
      break;
  }
  return sim::kGoalNone;
}

// Reads the mission without checking the index; the caller has done that.
sim::MissionScript mission_script(const CampaignDef& campaign, std::uint64_t index) {
  const CampaignMission& mission = campaign.missions[index];
  sim::MissionScript script;
  script.id = mission_id(campaign, index);
  script.title = std::string(sim::faction_name(campaign.faction)) + " " +
                 std::to_string(index + 1) + " · " + mission.title;
  for (const TimedMessage& m : mission.messages) {
    // Messages and waves start as not yet shown or sent, so the match can mark them off as their
    // times come.
    script.timed_messages.push_back({.text = m.text, .time = m.time, .shown = false});
  }
  for (const MissionWave& w : mission.waves) {
    sim::MissionWave wave{.units = {}, .player = w.player, .time = w.time, .sent = false};
    for (const UnitGroup& g : w.units) wave.units.emplace_back(g.kind, g.count);
    script.waves.push_back(std::move(wave));
  }
  const MissionObjective& o = mission.objective;
  script.goal = {
      .kind = goal_kind(o.variant), .object_kind = o.kind, .value = o.value, .count = o.count};
  return script;
}

}  // namespace

sim::AiSettings mission_ai_settings(const CampaignMission& mission) {
  // Stays Normal for any preset number that is neither of the two tested below.
  settings::AiPreset preset = settings::AiPreset::Normal;
  if (mission.ai_preset == kPresetLeicht) preset = settings::AiPreset::Leicht;
  if (mission.ai_preset == kPresetSchwer) preset = settings::AiPreset::Schwer;
  sim::AiSettings ai = settings::ai_preset(preset);
  // The mission's attitude replaces the aggression that came with the preset, so difficulty and
  // temper are set independently.
  ai.aggression = mission.attitude;
  return ai;
}

maps::MapDef mission_map(const CampaignMission& mission) {
  std::optional<maps::MapDef> named = maps::builtin_map_named(mission.map_name);
  // An unknown map name falls back to the first built-in map instead of failing.
  maps::MapDef map = named ? std::move(*named) : maps::builtin_maps().front();
  if (mission.half_size > 1.0f) map = maps::scale_map(map, mission.half_size);
  return map;
}

sim::GameRes start_campaign_mission(const CampaignDef& campaign, std::uint64_t index,
                                    std::string_view player_name, std::uint64_t seed) {
  // Needed here as well as in start_mission_on_map, because the mission is read for its map before
  // that function is entered.
  check_mission_index(campaign, index);
  return start_mission_on_map(campaign, index, mission_map(campaign.missions[index]), player_name,
                              seed);
}

sim::GameRes start_mission_on_map(const CampaignDef& campaign, std::uint64_t index,
                                  maps::MapDef map, std::string_view player_name,
                                  std::uint64_t seed) {
  check_mission_index(campaign, index);
  const CampaignMission& mission = campaign.missions[index];
  const std::size_t n = mission.parties.size() + 1;
  // Replaces the map's own list with one entry per player, in player order, before new_game reads
  // the map.
  map.starts = mission_starts(map, mission, n);

  std::vector<sim::PlayerSpec> players;
  players.reserve(n);
  // The human comes first and so becomes player 0, which the placing functions rely on; party
  // numbers in waves and placements count from 1.
  players.push_back({std::string(player_name), 0, campaign.faction, 0});
  for (const MissionParty& party : mission.parties) {
    players.push_back({party.name, 1, party.faction, party.team});
  }

  sim::GameRes game = sim::new_game(players, mission_ai_settings(mission), seed, map);

  sim::Player& human = game.players[0];
  // The stage limits only the human player; the computer parties keep what new_game gave them.
  human.locked_kinds = locked_mask(campaign_unit_unlocks(mission.stage), sim::kKindCount);
  human.locked_research =
      locked_mask(campaign_research_unlocks(mission.stage), sim::kResearchCount);
  human.money = mission.money;
  human.gas = mission.gas;

  // The order matters: supply is measured against the ships just spawned, and capacity from the
  // mission's fixed structures, placed afterwards, is not counted.
  place_start_units(game, mission);
  place_supply(game);
  place_structures(game, mission);
  game.mission = mission_script(campaign, index);
  return game;
}

}  // namespace campaign
