#pragma once
// The vocabulary of a match: twenty object kinds, three factions, thirteen research types,
// their constant tables and the rules that turn them into costs and live stats.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sim {

using ObjectKind = std::uint8_t;    // 0 … 19; 10 … 16 are structures
using Faction = std::uint8_t;       // 0 … 2
using ResearchType = std::uint8_t;  // 0 … 12

inline constexpr int kKindCount = 20;
inline constexpr int kFactionCount = 3;
inline constexpr int kResearchCount = 13;

// Kinds that the rules name.
inline constexpr ObjectKind kKindMiner = 0;
inline constexpr ObjectKind kKindScout = 1;
inline constexpr ObjectKind kKindInterceptor = 2;
inline constexpr ObjectKind kKindFlakFrigate = 3;
inline constexpr ObjectKind kKindGunship = 4;
inline constexpr ObjectKind kKindBomber = 5;
inline constexpr ObjectKind kKindRepair = 6;
inline constexpr ObjectKind kKindCarrier = 7;
inline constexpr ObjectKind kKindBattleship = 8;
inline constexpr ObjectKind kKindDrone = 9;
inline constexpr ObjectKind kKindMainBase = 10;
inline constexpr ObjectKind kKindSupply = 11;
inline constexpr ObjectKind kKindShipyard = 12;
inline constexpr ObjectKind kKindLargeShipyard = 13;
inline constexpr ObjectKind kKindDefence = 14;
inline constexpr ObjectKind kKindLab = 15;
inline constexpr ObjectKind kKindRefinery = 16;
inline constexpr ObjectKind kKindTorpedoBoat = 17;
inline constexpr ObjectKind kKindShieldCruiser = 18;
inline constexpr ObjectKind kKindBattlecruiser = 19;

// Research bits that change stats or unlock kinds.
inline constexpr ResearchType kResearchDrive = 6;
inline constexpr ResearchType kResearchSiege = 7;
inline constexpr ResearchType kResearchFlagship = 8;
inline constexpr ResearchType kResearchFactionA = 9;
inline constexpr ResearchType kResearchFactionB = 10;
inline constexpr ResearchType kResearchHangars = 11;
inline constexpr ResearchType kResearchHeavyStrike = 12;

// The one structure test used everywhere: kind − 10, as a byte, below 7.
constexpr bool is_structure(ObjectKind kind) {
  return static_cast<std::uint8_t>(kind - 10) < 7;
}
constexpr bool is_ship(ObjectKind kind) {
  return !is_structure(kind);
}

// Ships grouped by how they fly: how high they cruise and how quickly they turn and climb.
enum class HullClass : std::uint8_t {
  Light,          // kinds 0, 1, 2, 9 (and structures)
  Medium,         // kinds 3, 4, 5, 6, 17, 18
  Carrier,        // kind 7
  Battleship,     // kind 8
  Battlecruiser,  // kind 19
};

constexpr HullClass hull_class(ObjectKind kind) {
  switch (kind) {
    case kKindFlakFrigate:
    case kKindGunship:
    case kKindBomber:
    case kKindRepair:
    case kKindTorpedoBoat:
    case kKindShieldCruiser:
      return HullClass::Medium;
    case kKindCarrier:
      return HullClass::Carrier;
    case kKindBattleship:
      return HullClass::Battleship;
    case kKindBattlecruiser:
      return HullClass::Battlecruiser;
    default:
      return HullClass::Light;
  }
}

// Table values of one kind: no faction factor, no research bonus.
struct KindStats {
  float hull = 0.0f;
  float speed = 0.0f;
  float money_cost = 0.0f;  // money base before the faction factor
  float build_time = 0.0f;  // seconds
  std::uint32_t supply = 0;
  float damage = 0.0f;
  float range = 0.0f;
  float interval = 0.0f;  // seconds between volleys
  float sight = 0.0f;
  float radius = 0.0f;
  std::uint32_t capacity = 0;  // supply cap added by a finished structure
  friend bool operator==(const KindStats&, const KindStats&) = default;
};

struct FactionTraits {
  std::string_view name;
  float hull_factor;
  float shield_share;  // share of the kind's base hull that a ship gets as shield
  float damage_factor;
  float range_factor;
  float speed_factor;
  float build_time_factor;
  float money_factor_structures;
  float money_factor_ships;
  float gas_factor;
  std::string_view money_word;
  std::string_view gas_word;
};

struct ResearchCost {
  float money = 0.0f;
  float gas = 0.0f;
};

// The stats of a live object of a kind and faction under a research word.
struct LiveStats {
  float max_hull = 0.0f;
  float max_shield = 0.0f;
  float speed = 0.0f;
  float damage = 0.0f;
  float range = 0.0f;
  float interval = 0.0f;
  float sight = 0.0f;
  float radius = 0.0f;
  friend bool operator==(const LiveStats&, const LiveStats&) = default;
};

// The research multipliers that govern hull (H), shield (S), speed (V), damage (D) and range
// (G); a finished research rescales live objects by new ÷ old of each.
struct StatMultipliers {
  float hull = 1.0f;
  float shield = 1.0f;
  float speed = 1.0f;
  float damage = 1.0f;
  float range = 1.0f;
  friend bool operator==(const StatMultipliers&, const StatMultipliers&) = default;
};

KindStats kind_stats(ObjectKind kind);
float kind_gas_base(ObjectKind kind);
std::string_view kind_role_word(ObjectKind kind);
std::string_view kind_name(Faction faction, ObjectKind kind);
const FactionTraits& faction_traits(Faction faction);
std::string_view faction_name(Faction faction);

float kind_money_cost(Faction faction, ObjectKind kind);
float kind_gas_cost(Faction faction, ObjectKind kind);
// Seconds to build or produce one object of the kind for the faction.
float kind_build_time(Faction faction, ObjectKind kind);

std::string_view research_name(Faction faction, ResearchType type);
extern const std::array<ResearchCost, kResearchCount> research_costs;
std::optional<ResearchType> research_prerequisite(ResearchType type);
// The structure kind at which a research type is carried out (lab or large shipyard).
ObjectKind research_building(ResearchType type);

StatMultipliers stat_multipliers(Faction faction, ObjectKind kind, std::uint32_t research);
LiveStats live_stats(Faction faction, ObjectKind kind, std::uint32_t research);

// Production: which kinds a structure kind produces (empty for the others), in card order.
std::span<const ObjectKind> produced_kinds(ObjectKind structure);
bool can_produce(ObjectKind structure, ObjectKind kind);
// The finished structure a player must own before building a structure kind, if any.
std::optional<ObjectKind> build_prerequisite(ObjectKind structure);

}  // namespace sim
