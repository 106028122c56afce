/*
 * Assembles whole matches in an order that matters, because later stages read what earlier ones
 * left: the seed comes before the first random draw, players before objects (a spawn looks up its
 * owner's research), and fields before miners, which pick the nearest one. In new_game the
 * players, names, AI states, statistics and start points are parallel lists sharing one index.
 * Spawning appends to the object list and returns the index, which orders then use as a reference.
 * Layout and ship poses draw from the match's generator, so adding, dropping or reordering a draw
 * changes what is drawn afterwards.
 */
#include "sim/setup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "maps/map_text.hpp"
#include "nav/nav.hpp"
#include "sim/fatal.hpp"
#include "sim/fog.hpp"
#include "util/mathf.hpp"

namespace sim {
namespace {

constexpr float kTwoPi = 6.2831855f;
// The ring in new_game divides the circle by a literal 6, so a different count has to change that
// divisor too or the miners are no longer evenly spaced.
constexpr int kMinersPerPlayer = 6;
// A map file holds at most 16 asteroids per field; a record from elsewhere must not make the
// set-up allocate without bound.
constexpr std::uint64_t kMaxAsteroidsPerField = 64;

std::uint32_t attack_threshold(std::uint8_t aggression) {
  switch (aggression) {
    case kAggressionPassiv:
      return std::numeric_limits<std::uint32_t>::max();
    case kAggressionDefensiv:
      return 22;
    case kAggressionAggressiv:
      return 7;
    // Also catches values outside the known settings; 10 lies between the defensive 22 and the
    // aggressive 7.
    default:
      return 10;
  }
}

void check_player(const MatchState& game, std::uint64_t player) {
  check_index(player, game.players.size(), "Spielernummer außerhalb der Spielerliste");
}

// Current hull and shield are left to the caller, since an unfinished structure starts below its
// maximum. The stats are copied into the object, where grant_research later rescales them.
SimObject new_object(std::uint64_t player, Faction faction, ObjectKind kind, float x, float z,
                     const LiveStats& stats) {
  SimObject o;
  o.owner = player;
  o.faction = faction;
  o.kind = kind;
  o.pos = {x, z};
  o.max_hull = stats.max_hull;
  o.max_shield = stats.max_shield;
  o.speed = stats.speed;
  o.damage = stats.damage;
  o.range = stats.range;
  o.interval = stats.interval;
  o.sight = stats.sight;
  o.radius = stats.radius;
  o.last_hit_time = -99.0f;
  o.rally_kind = kRallyNone;
  o.order = order::Idle{};
  o.alive = true;
  return o;
}

std::string default_name(const PlayerSpec& entry, std::size_t index) {
  if (!entry.name.empty()) return entry.name;
  // Computers show the bare index and humans the index plus one: a human in slot 0 becomes
  // "Spieler 1" and a computer in slot 1 "Computer 1".
  return entry.computer ? "Computer " + std::to_string(index)
                        : "Spieler " + std::to_string(index + 1);
}

}  // namespace

GameRes new_game_state() {
  GameRes game;
  game.fog.cells.assign(kFogSide * kFogSide, kFogUnexplored);
  game.fog.side = kFogSide;
  game.fog.extent = 300.0f;
  game.ai_settings = AiSettings{};
  return game;
}

void build_nav_grid(MatchState& game, const maps::MapDef& map) {
  const float h = maps::effective_half_size(map);
  game.half_size = h;
  game.fog.cells.assign(kFogSide * kFogSide, kFogUnexplored);
  game.fog.side = kFogSide;
  game.fog.extent = h;
  // The walls are stored first because the navigation grid is built from the match's own copy.
  game.walls = map.walls;
  game.nav = nav::build_grid(h, game.walls);
}

void place_resource_fields(MatchState& game, const maps::MapDef& map) {
  build_nav_grid(game, map);
  for (const maps::MapField& f : map.fields) {
    // The lower bound of 2 also keeps the divisor n - 1 below from becoming zero.
    const std::uint64_t n = std::clamp<std::uint64_t>(f.count, 2, kMaxAsteroidsPerField);
    const Vec2 c{f.x, f.z};
    const float len = length(c);
    // The field faces away from the map centre.
    const Vec2 dir = len < 1.0f ? Vec2{1.0f, 0.0f} : Vec2{c.x / len, c.z / len};
    // x comes before z because angles here are measured from the z axis: further down, sine gives
    // the x offset and cosine the z offset.
    const float a0 = util::atan2_f(dir.x, dir.z);
    Deposit deposit;
    deposit.centre = c;
    for (std::uint64_t i = 0; i < n; ++i) {
      const float fi = static_cast<float>(i);
      // A ring divides by n so that the last asteroid does not land on the first. An arc divides
      // by n - 1 to reach both ends, 0.95 radians to either side of a0: five asteroids sit at
      // -0.95, -0.475, 0, 0.475 and 0.95.
      const float angle = f.ring ? fi / static_cast<float>(n) * kTwoPi
                                 : (fi / static_cast<float>(n - 1) - 0.5f) * 1.9f + a0;
      // Each draw has its own statement because C++ does not fix the order of calls among the
      // operands of one expression, and the same seed has to give the same field.
      const float u1 = rng_f32(game.rng);
      const float u2 = rng_f32(game.rng);
      const float u3 = rng_f32(game.rng);
      const float u4 = rng_f32(game.rng);
      const float u5 = rng_f32(game.rng);
      // Odd asteroids stand 5 units further out, which makes two staggered rows: in an arc, even
      // ones lie 25 to 27 from the centre and odd ones 30 to 32.
      const float r = 2.0f * u1 + (i % 2 == 1 ? 5.0f : 0.0f) + (f.ring ? 26.0f : 25.0f);
      ResourceField field;
      field.pos = {util::sin_f(angle) * r + f.x, util::cos_f(angle) * r + f.z};
      // The draw stays below 1, so the variant is 0 to 5.
      field.variant = util::sat_cast<std::uint64_t>(std::floor(6.0f * u4));
      field.height = 2.0f * u2 - 1.0f;
      field.radius = 1.6f * u3 + 3.0f;
      field.amount = f.amount;
      field.start_amount = f.amount;
      field.spin = (u5 - 0.5f) * 0.2f;
      field.active = true;
      field.gas = false;
      // The size before the push is the index the new field is about to get, so this line must
      // precede the push_back. Deposits refer to fields by index, so removing or reordering fields
      // would break them.
      deposit.members.push_back(game.fields.size());
      game.fields.push_back(field);
    }
    game.deposits.push_back(std::move(deposit));
  }
  for (const maps::MapGas& g : map.gas) {
    // A geyser takes a single draw and joins no deposit.
    const float u = rng_f32(game.rng);
    ResourceField field;
    field.pos = {g.x, g.z};
    field.variant = util::sat_cast<std::uint64_t>(std::floor(6.0f * u));
    field.height = -0.5f;
    field.radius = 3.4f;
    field.amount = g.amount;
    field.start_amount = g.amount;
    field.spin = 0.0f;
    field.active = true;
    field.gas = true;
    game.fields.push_back(field);
  }
}

std::uint64_t spawn_ship(MatchState& game, std::uint64_t player, Faction faction, ObjectKind kind,
                         float x, float z) {
  check_player(game, player);
  SimObject o = new_object(player, faction, kind, x, z,
                           live_stats(faction, kind, game.players[player].research));
  o.hull = o.max_hull;
  o.shield = o.max_shield;
  float altitude = 0.0f;
  // Only medium and light hulls draw their altitude, so spawning one of them advances the
  // generator by four draws and a larger hull by three. Medium ships get 0 to 2, light ones -1 to
  // 3.
  switch (hull_class(kind)) {
    case HullClass::Medium:
      altitude = 2.0f * rng_f32(game.rng);
      break;
    case HullClass::Carrier:
    case HullClass::Battlecruiser:
      altitude = 1.0f;
      break;
    case HullClass::Battleship:
      altitude = 1.5f;
      break;
    case HullClass::Light:
      altitude = 4.0f * rng_f32(game.rng) - 1.0f;
      break;
  }
  o.altitude = altitude;
  // Starting at the cruise altitude leaves steer_toward no height difference to even out at first.
  o.cruise_altitude = altitude;
  o.heading = kTwoPi * rng_f32(game.rng);
  o.bob_phase = 10.0f * rng_f32(game.rng);
  o.cooldown = 0.5f * rng_f32(game.rng);
  o.drone_timer = 2.0f;
  o.build_progress = 1.0f;
  o.finished = true;
  game.objects.push_back(std::move(o));
  // Callers get an index because a reference into the list may dangle once the next push_back
  // moves the objects.
  return game.objects.size() - 1;
}

std::uint64_t spawn_structure(MatchState& game, std::uint64_t player, Faction faction,
                              ObjectKind kind, float x, float z, bool finished) {
  check_player(game, player);
  SimObject o = new_object(player, faction, kind, x, z,
                           live_stats(faction, kind, game.players[player].research));
  // An unfinished structure begins with a tenth of its hull and no shield: 50 of 500, for example.
  // Structures take no random draws.
  o.hull = finished ? o.max_hull : 0.1f * o.max_hull;
  o.shield = finished ? o.max_shield : 0.0f;
  o.build_progress = finished ? 1.0f : 0.0f;
  o.finished = finished;
  game.objects.push_back(std::move(o));
  return game.objects.size() - 1;
}

std::uint64_t spawn_finished_structure(MatchState& game, ObjectKind kind, float x, float z) {
  // Needed here as well, because players[0] is read before spawn_structure makes its own check.
  check_player(game, 0);
  return spawn_structure(game, 0, game.players[0].faction, kind, x, z, true);
}

std::optional<std::uint64_t> nearest_asteroid_field(const MatchState& game, Vec2 p) {
  std::optional<std::uint64_t> best;
  float best_sq = 0.0f;
  for (std::uint64_t i = 0; i < game.fields.size(); ++i) {
    const ResourceField& f = game.fields[i];
    if (!f.active || f.gas) continue;
    const float d_sq = util::length_sq(f.pos - p);
    // best_sq has no meaning until a first field is found, so `best` is tested first. With no
    // active asteroid field the result is empty.
    if (!best || d_sq < best_sq) {
      best = i;
      best_sq = d_sq;
    }
  }
  return best;
}

GameRes new_game(const std::vector<PlayerSpec>& players, const AiSettings& ai, std::uint64_t seed,
                 const maps::MapDef& map) {
  if (players.empty()) fatal("new_game ohne Spieler");
  GameRes game = new_game_state();
  rng_seed(game.rng, seed);
  const std::size_t m = players.size();

  game.ai.assign(m, AiState{0.0f, attack_threshold(ai.aggression), 0, false});
  game.stats.assign(m, PlayerStats{});
  game.ai_settings = ai;
  game.computers_active = true;

  for (std::size_t i = 0; i < m; ++i) {
    const PlayerSpec& entry = players[i];
    Player p;
    p.money = 100.0f;
    p.gas = 0.0f;
    // The setting is a percentage for computers only: 150 becomes a factor of 1.5, while humans
    // stay at 1.
    p.income_factor = entry.computer ? static_cast<float>(ai.income_percent) / 100.0f : 1.0f;
    p.last_alert_time = -99.0f;
    p.team = entry.team;
    p.faction = entry.faction;
    p.computer = entry.computer != 0;
    game.players.push_back(p);
    game.names.push_back(default_name(entry, i));
  }
  game.map_name = map.name;

  place_resource_fields(game, map);

  const float half = maps::effective_half_size(map);
  const Vec2 first = map.starts.empty() ? Vec2{-215.0f, -215.0f} : map.starts.front();
  for (std::size_t i = 0; i < m; ++i) {
    // Players beyond the map's own starts get a point derived from the first one. With two starts
    // and three players, only index 2 is derived; with none, each player is, from (-215, -215).
    game.starts.push_back(i < map.starts.size()
                              ? map.starts[i]
                              : maps::derived_start_point(first.x, first.z, i, half));
  }

  for (std::size_t j = 0; j < m; ++j) {
    const Vec2 start = game.starts[j];
    const Faction faction = game.players[j].faction;
    spawn_structure(game, j, faction, kKindMainBase, start.x, start.z, true);
    // The miners wait on a small ring 16 units toward the map centre.
    const Vec2 c = start - normalize_or_zero(start) * 16.0f;
    for (int k = 0; k < kMinersPerPlayer; ++k) {
      // The six miners stand 60 degrees apart at a radius of 4 around c. For a base at (-215,
      // -215), c is about (-203.7, -203.7).
      const float a = static_cast<float>(k) / 6.0f * kTwoPi;
      const std::uint64_t miner = spawn_ship(
          game, j, faction, kKindMiner, c.x + 4.0f * util::cos_f(a), c.z + 4.0f * util::sin_f(a));
      SimObject& o = game.objects[miner];
      // The search starts from the miner's own position, so miners of one base may choose
      // different asteroids. Without a field the miner keeps the idle order from new_object.
      if (const auto field = nearest_asteroid_field(game, o.pos)) {
        o.order = order::Mine{*field, 0.0f, order::kMineFlying};
      }
    }
  }

  for (std::size_t i = 0; i < m; ++i) {
    if (players[i].computer) continue;
    const std::string_view shipyard = kind_name(game.players[i].faction, kKindShipyard);
    push_player_message(game, i,
                        "Wähle Bergbauschiffe und baue eine " + std::string(shipyard) +
                            " (B) – zerstöre alle feindlichen Strukturen!");
  }
  return game;
}

GameRes model_show_scenario() {
  GameRes game = new_game_state();
  // A constant seed makes the show come out the same each time.
  rng_seed(game.rng, 4243);

  Player show;
  show.money = 99999.0f;
  show.gas = 0.0f;
  show.income_factor = 1.0f;
  show.supply_cap = 200;
  show.last_alert_time = -99.0f;
  Player other;
  other.money = 0.0f;
  other.income_factor = 0.0f;
  other.supply_cap = 0;
  other.faction = 1;
  other.last_alert_time = -99.0f;
  game.players = {show, other};
  game.names = {"Modellschau", "–"};
  game.stats.assign(2, PlayerStats{});
  game.computers_active = false;
  game.model_show = true;

  // The order of the entries is the order of placement along increasing x.
  constexpr ObjectKind kShips[] = {9, 0, 1, 2, 3, 6, 17, 5, 18, 4, 19, 7, 8};
  constexpr ObjectKind kStructures[] = {14, 11, 15, 10, 12, 13};
  constexpr ObjectKind kSites[] = {10, 11, 16, 12, 13, 14, 15};

  for (Faction f = 0; f < kFactionCount; ++f) {
    const float z = 125.0f * static_cast<float>(f) - 170.0f;
    float x = -250.0f;
    for (ObjectKind kind : kShips) {
      const float r = kind_stats(kind).radius;
      // The radius and margin are added before and after each object, so neighbouring rims lie 8
      // apart whatever their sizes: radii 3 and 5 give centres at -243 and -227.
      x += r + 4.0f;
      const std::uint64_t ship = spawn_ship(game, 0, f, kind, x, z);
      // Replaces the random heading so that the ships face the same way; the draw itself has still
      // been made.
      game.objects[ship].heading = 0.0f;
      x += r + 4.0f;
    }
    x = -250.0f;
    for (ObjectKind kind : kStructures) {
      const float r = kind_stats(kind).radius;
      x += r + 7.0f;
      spawn_structure(game, 0, f, kind, x, z + 50.0f, true);
      x += r + 7.0f;
    }
  }

  for (Faction f = 0; f < kFactionCount; ++f) {
    const float z = 125.0f * static_cast<float>(f) - 140.0f;
    float x = 10.0f;
    // The bound has to match the length of kSites.
    for (int i = 0; i < 7; ++i) {
      const ObjectKind kind = kSites[i];
      const float r = kind_stats(kind).radius;
      x += r + 8.0f;
      const std::uint64_t site = spawn_structure(game, 0, f, kind, x, z, false);
      // The second value rises by 0.8 per site, from 0 to 4.8 along the row, so the sites of a row
      // differ in it.
      game.looping_builds.emplace_back(site, 0.8f * static_cast<float>(i));
      if (f == 0) {
        const std::uint64_t miner = spawn_ship(game, 0, 0, kKindMiner, x - 3.0f - r, z - 3.0f - r);
        // Resume 0 means there is no field noted for afterwards, as in assign_to_construction for
        // a miner that was not mining.
        game.objects[miner].order = order::Construct{0, 0, site};
      }
      x += r + 8.0f;
    }
  }

  push_player_text(game, game.local_player,
                   "Modellschau: alle Einheiten gehören dir und lassen sich bewegen. Rechts: "
                   "Bauanimationen aller Gebäude. Zurück über MENÜ oben rechts.");
  // Comes after the spawning, when the objects are in place.
  update_fog(game);
  return game;
}

GameRes start_scripted_game(Faction human, Faction computer, const AiSettings& ai,
                            std::uint64_t seed, const maps::MapDef& map) {
  // The human takes index 0 and team 0, the computer index 1 and team 1, so the two are on
  // different teams.
  const std::vector<PlayerSpec> players = {{"", 0, human, 0}, {"", 1, computer, 1}};
  return new_game(players, ai, seed, map);
}

}  // namespace sim
