#pragma once
// The whole state of one match, one plain record. Every rule reads and writes it directly;
// the 3D world, the network and the HUD only mirror or copy it.
//
// Object, field and player numbers are indices into the lists below. Lists are only ever
// appended to (a dead object stays with `alive` off), so a stored number stays valid for the
// whole match; readers check `alive` before relying on an object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "maps/map_def.hpp"
#include "nav/nav_grid.hpp"
#include "sim/ai_settings.hpp"
#include "sim/kinds.hpp"
#include "sim/orders.hpp"
#include "sim/rng.hpp"
#include "util/vec.hpp"

namespace sim {

using maps::WallSegment;
using util::Vec2;
using util::Vec3;

// Values of `SimObject::rally_kind`.
inline constexpr std::int32_t kRallyPoint = 0;
inline constexpr std::int32_t kRallyField = 1;
inline constexpr std::int32_t kRallyNone = 2;

struct QueueEntry {
  std::uint8_t kind = 0;
  float paid = 0.0f;  // money paid when it was queued
  friend bool operator==(const QueueEntry&, const QueueEntry&) = default;
};

struct SimObject {
  std::optional<std::uint64_t> target;   // attacked object; repaired object for kind 6
  std::optional<std::uint64_t> carrier;  // a drone's carrier
  Vec2 rally_point;
  std::int32_t rally_kind = kRallyNone;
  std::uint64_t rally_field = 0;
  Order order;
  std::vector<std::uint64_t> drones;
  std::vector<QueueEntry> queue;  // at most 5 entries
  std::uint64_t owner = 0;
  Vec2 pos;
  Vec2 vel;
  Vec2 side_step_vel;
  Vec2 waypoint;
  Vec2 path_goal;
  float heading = 0.0f;
  float bank = 0.0f;
  float altitude = 0.0f;
  float cruise_altitude = 0.0f;
  float altitude_offset = 0.0f;
  float side_step_timer = 0.0f;
  float stuck_timer = 0.0f;
  float replan_timer = 0.0f;
  float bob_phase = 0.0f;
  float hull = 0.0f;
  float max_hull = 0.0f;
  float shield = 0.0f;
  float max_shield = 0.0f;
  float speed = 0.0f;
  float damage = 0.0f;
  float range = 0.0f;
  float interval = 0.0f;
  float sight = 0.0f;
  float radius = 0.0f;
  float strike_ready_time = 0.0f;
  float cooldown = 0.0f;
  float load = 0.0f;
  float last_hit_time = -99.0f;
  float scan_timer = 0.0f;
  float drone_timer = 0.0f;
  float shield_flash = 0.0f;
  float turret_angle = 0.0f;
  float build_progress = 0.0f;
  float work_progress = 0.0f;
  float supply_warn_time = 0.0f;
  bool researching = false;
  std::uint8_t research_type = 0;
  bool alive = false;
  bool docked = false;
  bool visible = false;
  bool moving = false;
  bool selected = false;
  bool finished = false;
  bool producing = false;
  std::uint8_t faction = 0;
  std::uint8_t kind = 0;
  std::uint8_t muzzle_index = 0;
  friend bool operator==(const SimObject&, const SimObject&) = default;
};

struct Player {
  float money = 100.0f;
  float gas = 0.0f;
  float income_factor = 1.0f;  // multiplier of delivered loads
  std::uint32_t supply_used = 0;
  std::uint32_t supply_cap = 0;  // at most 200
  float last_alert_time = -99.0f;
  std::uint32_t research = 0;         // bit r: research r done
  std::uint32_t locked_kinds = 0;     // bit k: kind k may not be built in this mission
  std::uint32_t locked_research = 0;  // bit r: research r not available in this mission
  std::uint8_t team = 0;
  std::uint8_t faction = 0;
  bool computer = false;
  bool defeated = false;
  friend bool operator==(const Player&, const Player&) = default;
};

struct ResourceField {
  Vec2 pos;
  std::uint64_t variant = 0;  // model variant 0 … 5
  float height = 0.0f;
  float radius = 0.0f;
  float amount = 0.0f;
  float start_amount = 0.0f;
  float spin = 0.0f;
  bool active = false;
  bool gas = false;
  friend bool operator==(const ResourceField&, const ResourceField&) = default;
};

struct Deposit {
  std::vector<std::uint64_t> members;
  Vec2 centre;
  friend bool operator==(const Deposit&, const Deposit&) = default;
};

struct Shot {
  std::uint64_t id = 0;
  std::uint64_t target = 0;
  std::uint64_t shooter = 0;
  Vec3 pos;
  Vec3 dir;  // unit direction of flight
  float damage = 0.0f;
  float speed = 0.0f;
  float size = 0.0f;
  std::uint8_t faction = 0;
  bool done = false;  // removed in the same step
  friend bool operator==(const Shot&, const Shot&) = default;
};

namespace effect {

struct Explosion {
  Vec3 pos;
  float size = 0.0f;
  Vec3 colour;
  friend bool operator==(const Explosion&, const Explosion&) = default;
};
// Tag 1 carries an explosion's payload; no rule of the match creates it.
struct Tag1 {
  Vec3 pos;
  float size = 0.0f;
  Vec3 colour;
  friend bool operator==(const Tag1&, const Tag1&) = default;
};
struct Beam {
  Vec3 from;
  Vec3 to;
  float width = 0.0f;
  Vec3 colour;
  friend bool operator==(const Beam&, const Beam&) = default;
};
struct Marker {
  Vec3 pos;
  Vec3 colour;
  friend bool operator==(const Marker&, const Marker&) = default;
};
struct Hit {
  std::uint8_t faction = 0;
  Vec3 pos;
  float size = 0.0f;
  friend bool operator==(const Hit&, const Hit&) = default;
};

}  // namespace effect

// The variant index is the effect's tag.
using SimEffect =
    std::variant<effect::Explosion, effect::Tag1, effect::Beam, effect::Marker, effect::Hit>;

struct PlayerMessage {
  std::uint64_t player = 0;
  std::string text;
  friend bool operator==(const PlayerMessage&, const PlayerMessage&) = default;
};

struct DamageEvent {
  std::uint64_t target = 0;
  float damage = 0.0f;
  std::uint64_t attacker = 0;
  friend bool operator==(const DamageEvent&, const DamageEvent&) = default;
};

struct PlayerStats {
  std::uint32_t structures_placed = 0;
  std::uint32_t units_lost = 0;
  std::uint32_t kills = 0;
  float money_delivered = 0.0f;
  friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};

struct AiState {
  float think_timer = 0.0f;
  std::uint32_t attack_threshold = 0;
  std::int32_t retarget_countdown = 0;
  bool attacking = false;
  friend bool operator==(const AiState&, const AiState&) = default;
};

// Values of a fog cell.
inline constexpr std::uint8_t kFogUnexplored = 0;
inline constexpr std::uint8_t kFogExplored = 1;
inline constexpr std::uint8_t kFogVisible = 2;
inline constexpr std::uint64_t kFogSide = 96;

struct FogGrid {
  std::vector<std::uint8_t> cells;  // side × side, row by row (row follows z)
  std::uint64_t side = kFogSide;
  float extent = 300.0f;  // the map's half-size
  friend bool operator==(const FogGrid&, const FogGrid&) = default;
};

struct MissionMessage {
  std::string text;
  float time = 0.0f;
  bool shown = false;
  friend bool operator==(const MissionMessage&, const MissionMessage&) = default;
};

struct MissionWave {
  std::vector<std::pair<std::uint8_t, std::uint64_t>> units;  // (kind, count)
  std::uint64_t player = 0;
  float time = 0.0f;
  bool sent = false;
  friend bool operator==(const MissionWave&, const MissionWave&) = default;
};

// Values of `MissionGoal::kind`.
inline constexpr std::uint8_t kGoalNone = 0;
inline constexpr std::uint8_t kGoalDestroyKind = 1;
inline constexpr std::uint8_t kGoalHoldOut = 2;
inline constexpr std::uint8_t kGoalDeliver = 3;
inline constexpr std::uint8_t kGoalOwnKind = 4;

struct MissionGoal {
  std::uint8_t kind = kGoalNone;
  std::uint8_t object_kind = 0;
  float value = 0.0f;
  std::uint64_t count = 0;
  friend bool operator==(const MissionGoal&, const MissionGoal&) = default;
};

struct MissionScript {
  std::string id;  // campaign key, a hyphen and the mission number
  std::string title;
  std::vector<MissionMessage> timed_messages;
  std::vector<MissionWave> waves;
  MissionGoal goal;
  friend bool operator==(const MissionScript&, const MissionScript&) = default;
};

// The team number that means nobody won.
inline constexpr std::uint64_t kNoWinner = 255;

// The match proper: everything that a match put aside keeps.
struct MatchState {
  std::optional<std::uint64_t> result;  // winning team once decided
  std::vector<SimObject> objects;
  std::vector<ResourceField> fields;
  std::vector<Deposit> deposits;
  std::vector<Player> players;
  std::vector<Shot> shots;
  std::vector<SimEffect> effects;  // taken and emptied by the world view
  std::vector<std::uint64_t> selection;
  std::vector<DamageEvent> damage_events;  // empty between steps
  std::vector<PlayerMessage> messages;
  std::vector<PlayerStats> stats;
  std::vector<AiState> ai;
  std::vector<std::string> names;
  std::vector<std::pair<std::uint64_t, float>> looping_builds;  // (site, phase)
  std::vector<std::uint64_t> despawn;                           // empty between steps
  std::string map_name;
  std::vector<Vec2> starts;
  std::vector<std::uint64_t> remote_humans;
  FogGrid fog;
  std::vector<WallSegment> walls;
  nav::NavGrid nav;
  std::vector<std::uint8_t> seen;  // by object number: the local team has seen that structure
  std::optional<MissionScript> mission;
  AiSettings ai_settings;
  std::uint64_t local_player = 0;
  std::uint64_t next_shot_id = 0;
  float time = 0.0f;
  float half_size = 0.0f;
  float fog_timer = 0.0f;
  float victory_timer = 0.0f;
  bool model_show = false;
  bool menu_battle = false;
  bool editor_preview = false;
  bool fog_off = false;
  bool computers_active = false;
  // The simulation's random generator; part of the match so that the same seed, map, players
  // and commands replay the same match.
  Rng rng;
  friend bool operator==(const MatchState&, const MatchState&) = default;
};

// A running match put aside while the player is in the main menu, with the camera it had.
struct SetAside {
  MatchState match;
  float cam_focus_x = 0.0f;
  float cam_focus_y = 0.0f;
  float cam_focus_z = 0.0f;
  float cam_yaw = 0.0f;
  float cam_pitch = 0.0f;
  float cam_distance = 0.0f;
  friend bool operator==(const SetAside&, const SetAside&) = default;
};

// The resource.
struct GameRes : MatchState {
  std::optional<SetAside> set_aside;
  std::uint32_t match_counter = 0;  // incremented whenever the match is replaced whole
  friend bool operator==(const GameRes&, const GameRes&) = default;
};

// Puts a new match in place of the running one, keeping the set-aside match, and counts the
// replacement so that systems with derived state rebuild it.
void replace_match(GameRes& game, MatchState match);

enum class Phase : std::uint8_t { Menu = 0, Playing = 1, Over = 2 };

struct Paused {
  bool paused = false;
  friend bool operator==(const Paused&, const Paused&) = default;
};

// A notice to a player; dropped unless the player is the local player or a remote human.
void push_player_message(MatchState& game, std::uint64_t player, std::string text);
void push_player_text(MatchState& game, std::uint64_t player, std::string_view text);

// The team byte of a player; an index without a player record is its own team.
inline std::uint8_t team_of(const MatchState& game, std::uint64_t player) {
  if (player < game.players.size()) return game.players[player].team;
  return static_cast<std::uint8_t>(player);
}

// The height at which an object is drawn, aimed at and hit.
float aim_height(const SimObject& object, float time);

float length(Vec2 v);

// v / |v|, or zero when 1 / |v| is not a finite positive number.
Vec2 normalize_or_zero(Vec2 v);
Vec3 normalize_or_zero(Vec3 v);

}  // namespace sim
