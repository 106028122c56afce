/*
 * Holds the balance tables of kinds, factions and research and turns them into prices, build times
 * and combat values. The numbers index the tables directly, so the functions that read them first
 * pass a range check that ends in fatal. live_stats joins the parts: it takes the kind's base row,
 * scales it by the faction's traits and then by the research factors from stat_multipliers.
 * Nothing here keeps state between calls, so equal arguments give equal results.
 */
#include "sim/kinds.hpp"

#include <algorithm>
#include <bit>

#include "sim/fatal.hpp"
#include "util/mathf.hpp"

namespace sim {
namespace {

struct KindRow {
  std::string_view role;
  KindStats stats;
  float gas_base;
};

// Hull, speed, money base, build time, supply, damage, range, interval, sight, radius, capacity.
constexpr std::array<KindRow, kKindCount> kKinds = {{
    {"Bergbauschiff", {60, 10, 50, 11, 1, 4, 7, 1.2f, 35, 1.6f, 0}, 0},
    {"Aufklärer", {55, 23, 50, 10, 1, 4, 12, 0.8f, 72, 1.5f, 0}, 0},
    {"Abfangjäger", {90, 17, 75, 14, 1, 9, 15, 0.55f, 40, 1.9f, 0}, 0},
    {"Flakfregatte", {230, 11, 125, 20, 2, 6, 18, 0.32f, 45, 2.6f, 0}, 25},
    {"Kampfschiff", {340, 8, 200, 26, 3, 26, 24, 1.5f, 45, 3.4f, 0}, 75},
    {"Bomber", {210, 7, 175, 24, 3, 46, 30, 3, 40, 2.8f, 0}, 75},
    {"Reparaturschiff", {190, 9, 150, 22, 2, 0, 16, 0.25f, 45, 2.4f, 0}, 50},
    {"Träger", {950, 5, 450, 45, 6, 0, 32, 1, 50, 5.2f, 0}, 150},
    {"Schlachtschiff", {2700, 3.2f, 900, 80, 10, 42, 34, 1.2f, 60, 7.2f, 0}, 300},
    {"Drohne", {28, 22, 0, 0, 0, 4, 9, 0.5f, 22, 0.9f, 0}, 0},
    {"Hauptbasis", {2200, 0, 400, 70, 0, 0, 0, 1, 55, 11, 10}, 0},
    {"Versorgung", {550, 0, 100, 22, 0, 0, 0, 1, 28, 5, 8}, 0},
    {"Werft", {1300, 0, 150, 40, 0, 0, 0, 1, 40, 9, 0}, 0},
    {"Großwerft", {1600, 0, 250, 50, 0, 0, 0, 1, 40, 10.5f, 0}, 100},
    {"Verteidigung", {700, 0, 125, 28, 0, 16, 28, 0.85f, 40, 3.6f, 0}, 0},
    {"Forschung", {950, 0, 150, 40, 0, 0, 0, 1, 36, 6.5f, 0}, 75},
    {"Raffinerie", {650, 0, 75, 25, 0, 0, 0, 1, 30, 4.8f, 0}, 0},
    {"Torpedoboot", {260, 9, 160, 24, 2, 60, 30, 4, 46, 2.9f, 0}, 50},
    {"Schildkreuzer", {460, 8, 190, 28, 3, 7, 18, 0.6f, 48, 3.2f, 0}, 75},
    {"Schlachtkreuzer", {1350, 4.6f, 560, 55, 6, 36, 31, 1.1f, 56, 5.6f, 0}, 175},
}};

// The row is the faction number. Code below tests for 0, 1 and 2 directly, so reordering the rows
// would hand those special rules to another faction.
constexpr std::array<FactionTraits, kFactionCount> kFactions = {{
    {"Menschen", 1.0f, 0.45f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, "Credits", "Tritium"},
    {"Skarrniden", 0.95f, 0.0f, 1.1f, 0.95f, 1.2f, 0.85f, 0.8f, 0.8f, 0.85f, "Biomasse",
     "Sporengas"},
    {"Guardians", 1.05f, 0.6f, 1.25f, 1.2f, 0.9f, 1.15f, 1.1f, 1.3f, 1.2f, "Energie", "Plasma"},
}};

// Indexed by kind, then by faction; the rows must stay in the order of kKinds.
constexpr std::array<std::array<std::string_view, kFactionCount>, kKindCount> kKindNames = {{
    {"Kormoran", "Ernter", "Former"},
    {"Falke", "Flimmer", "Irrlicht"},
    {"Mistral", "Dorn", "Klinge"},
    {"Paladin", "Splitterling", "Prisma"},
    {"Hellebarde", "Sichelherz", "Stele"},
    {"Hammerhai", "Säurekeim", "Brecher"},
    {"Samariter", "Heilknospe", "Hüter"},
    {"Bastion", "Schwarmgebärer", "Archivarche"},
    {"Leviathan", "Schwarmkoloss", "Äon"},
    {"Wespe", "Sporling", "Funke"},
    {"Meridian-Station", "Nexus", "Zitadelle"},
    {"Nachschubdepot", "Sporenblase", "Resonanzpylon"},
    {"Orbitalwerft", "Brutring", "Resonanzschmiede"},
    {"Trägerdock", "Gebärknoten", "Sternentor"},
    {"Abwehrbatterie", "Stachelwurz", "Wächterstein"},
    {"Forschungslabor", "Sinnesknoten", "Wissensarchiv"},
    {"Gasraffinerie", "Gärblase", "Plasmakondensator"},
    {"Speerfisch", "Speiwurm", "Lanze"},
    {"Aegis", "Schleierling", "Bastei"},
    {"Hyperion", "Tiefenschlund", "Monolith"},
}};

struct ResearchRow {
  std::array<std::string_view, kFactionCount> names;
  // A row number of this same table, so Waffen III (2) needs 1, which needs 0.
  int prerequisite;  // −1: none
};

// The row is both the research number and its bit in a player's research word. stat_multipliers
// counts bits 0 to 2 as weapon levels and 3 to 5 as armour levels, so these rows cannot move
// without changing the masks.
constexpr std::array<ResearchRow, kResearchCount> kResearch = {{
    {{"Waffen I", "Waffen I", "Waffen I"}, -1},
    {{"Waffen II", "Waffen II", "Waffen II"}, 0},
    {{"Waffen III", "Waffen III", "Waffen III"}, 1},
    {{"Schilde & Panzerung I", "Chitinpanzer I", "Resonanzhülle I"}, -1},
    {{"Schilde & Panzerung II", "Chitinpanzer II", "Resonanzhülle II"}, 3},
    {{"Schilde & Panzerung III", "Chitinpanzer III", "Resonanzhülle III"}, 4},
    {{"Verbesserter Antrieb", "Verbesserter Antrieb", "Verbesserter Antrieb"}, -1},
    {{"Belagerungstechnik", "Belagerungstechnik", "Belagerungstechnik"}, -1},
    {{"Flaggschiff-Baupläne", "Flaggschiff-Baupläne", "Flaggschiff-Baupläne"}, 7},
    {{"Schildüberladung", "Schwarmbrut", "Resonanzschild"}, -1},
    {{"Zielerfassung", "Zellregeneration", "Fokuslinsen"}, 9},
    {{"Erweiterte Hangars", "Erweiterte Hangars", "Erweiterte Hangars"}, -1},
    {{"Schwerer Schlag", "Schwerer Schlag", "Schwerer Schlag"}, -1},
}};

// These lists are the only source for can_produce; the drone is in none of them, so no structure
// produces it.
constexpr std::array<ObjectKind, 1> kMainBaseProduces = {kKindMiner};
constexpr std::array<ObjectKind, 6> kShipyardProduces = {
    kKindScout, kKindInterceptor, kKindFlakFrigate, kKindTorpedoBoat, kKindGunship, kKindBomber};
constexpr std::array<ObjectKind, 5> kLargeShipyardProduces = {
    kKindRepair, kKindShieldCruiser, kKindBattlecruiser, kKindCarrier, kKindBattleship};

// fatal does not return, so the reference is always a real row, and it stays valid for the whole
// run.
const KindRow& kind_row(ObjectKind kind) {
  if (kind >= kKindCount) fatal("Objektart außerhalb der Tabelle");
  return kKinds[kind];
}

void check_faction(Faction faction) {
  if (faction >= kFactionCount) fatal("Fraktion außerhalb der Tabelle");
}

void check_research(ResearchType type) {
  if (type >= kResearchCount) fatal("Forschung außerhalb der Tabelle");
}

// max(round(base × factor / 5) × 5, 5), each step in float.
float rounded_cost(float base, float factor) {
  const float product = base * factor;
  // A base of 75 at factor 0.85 gives 63.75, then 12.75 steps of 5, rounded to 13, hence 65. A
  // base of 0 still costs 5.
  return std::max(util::round_f(product / 5.0f) * 5.0f, 5.0f);
}

// The bit must lie in 0 to 31, since a wider shift of a 32-bit word is undefined.
bool has_bit(std::uint32_t word, int bit) {
  return ((word >> bit) & 1u) != 0;
}

}  // namespace

// Entry n belongs to research n, so this list must keep the order of kResearch.
const std::array<ResearchCost, kResearchCount> research_costs = {{
    {100, 50},
    {175, 100},
    {250, 150},
    {100, 50},
    {175, 100},
    {250, 150},
    {150, 75},
    {150, 50},
    {300, 150},
    {200, 100},
    {225, 150},
    {200, 125},
    {250, 150},
}};

KindStats kind_stats(ObjectKind kind) {
  return kind_row(kind).stats;
}
float kind_gas_base(ObjectKind kind) {
  return kind_row(kind).gas_base;
}
std::string_view kind_role_word(ObjectKind kind) {
  return kind_row(kind).role;
}

std::string_view kind_name(Faction faction, ObjectKind kind) {
  // Called only for its range check, which has to come before the name table is indexed.
  kind_row(kind);
  check_faction(faction);
  return kKindNames[kind][faction];
}

const FactionTraits& faction_traits(Faction faction) {
  check_faction(faction);
  return kFactions[faction];
}

std::string_view faction_name(Faction faction) {
  return faction_traits(faction).name;
}

float kind_money_cost(Faction faction, ObjectKind kind) {
  const FactionTraits& f = faction_traits(faction);
  const float factor = is_structure(kind) ? f.money_factor_structures : f.money_factor_ships;
  return rounded_cost(kind_row(kind).stats.money_cost, factor);
}

float kind_gas_cost(Faction faction, ObjectKind kind) {
  const FactionTraits& f = faction_traits(faction);
  const float base = kind_row(kind).gas_base;
  // Without this exit, the minimum in rounded_cost would charge 5 gas for kinds that need none.
  if (!(base > 0.0f)) return 0.0f;
  return rounded_cost(base, f.gas_factor);
}

float kind_build_time(Faction faction, ObjectKind kind) {
  const FactionTraits& f = faction_traits(faction);
  const float base = kind_row(kind).stats.build_time;
  // Skarrnid structures grow faster than their ships are bred.
  if (faction == 1 && is_structure(kind)) return base * 0.7f;
  // Structures of faction 1 have already returned, so their 0.7 replaces the faction's factor
  // instead of adding to it: a base of 40 becomes 28.
  return base * f.build_time_factor;
}

std::string_view research_name(Faction faction, ResearchType type) {
  check_faction(faction);
  check_research(type);
  return kResearch[type].names[faction];
}

std::optional<ResearchType> research_prerequisite(ResearchType type) {
  check_research(type);
  const int pre = kResearch[type].prerequisite;
  // The table's -1 must not reach the cast, where it would turn into a large research number.
  if (pre < 0) return std::nullopt;
  return static_cast<ResearchType>(pre);
}

ObjectKind research_building(ResearchType type) {
  check_research(type);
  // Types 0 to 10 belong to the lab, 11 and 12 to the large shipyard.
  return type <= 10 ? kKindLab : kKindLargeShipyard;
}

StatMultipliers stat_multipliers(Faction faction, ObjectKind kind, std::uint32_t research) {
  check_faction(faction);
  kind_row(kind);
  // Counts the finished levels whatever their order, so bits 0 and 2 without bit 1 count as two.
  const float weapons = static_cast<float>(std::popcount(research & 0x7u));
  const float armour = static_cast<float>(std::popcount(research & 0x38u));
  const bool structure = is_structure(kind);
  StatMultipliers m;
  // Armour research leaves structures alone; a ship with two levels gets 1.3.
  m.hull = structure ? 1.0f : 1.0f + 0.15f * armour;
  if (structure) {
    m.shield = 1.0f;
  } else if (faction == 2 && has_bit(research, kResearchFactionA)) {
    // Multiplies on top of the armour bonus: two levels give 1.35 × 1.3 = 1.755.
    m.shield = 1.35f * m.hull;
  } else {
    m.shield = m.hull;
  }
  m.speed = (!structure && has_bit(research, kResearchDrive)) ? 1.15f : 1.0f;
  // Unlike hull, shield and speed, damage and range bonuses apply to structures too, so armed ones
  // gain from them.
  m.damage = 1.0f + 0.15f * weapons;
  if (faction == 2 && has_bit(research, kResearchFactionB) &&
      (kind == kKindGunship || kind == kKindBattleship || kind == kKindBattlecruiser)) {
    // Added to the sum, not multiplied: three weapon levels and this bonus give 1.45 + 0.25 = 1.7.
    m.damage += 0.25f;
  }
  m.range = (faction == 0 && has_bit(research, kResearchFactionB)) ? 1.2f : 1.0f;
  return m;
}

LiveStats live_stats(Faction faction, ObjectKind kind, std::uint32_t research) {
  const KindStats k = kind_stats(kind);
  const FactionTraits& f = faction_traits(faction);
  const StatMultipliers m = stat_multipliers(faction, kind, research);
  LiveStats s;
  if (is_structure(kind)) {
    s.max_hull = util::round_f(k.hull * f.hull_factor);
    // Structures get half the shield a ship would have from the same hull: a share of 0.5 on a
    // hull of 700 gives 175.
    s.max_shield = util::round_f(f.shield_share * k.hull * 0.5f);
    s.speed = 0.0f;
  } else {
    // A base hull of 340 with a faction factor of 1 and two armour levels gives 340 × 1.3 = 442.
    s.max_hull = util::round_f(k.hull * f.hull_factor * m.hull);
    // A ship's shield follows its kind's base hull, not the faction-scaled one.
    s.max_shield = kind == kKindDrone ? 0.0f : util::round_f(f.shield_share * k.hull * m.shield);
    s.speed = k.speed * f.speed_factor * m.speed;
  }
  // Damage, range and speed keep their fractions; only hull and shield are rounded to whole
  // numbers.
  s.damage = k.damage * f.damage_factor * m.damage;
  s.range = k.range * f.range_factor * m.range;
  s.interval = k.interval;
  s.sight = k.sight;
  s.radius = k.radius;
  return s;
}

// The span points into constant tables, so callers may keep it. A kind that produces nothing gives
// an empty span, which makes can_produce return false.
std::span<const ObjectKind> produced_kinds(ObjectKind structure) {
  switch (structure) {
    case kKindMainBase:
      return kMainBaseProduces;
    case kKindShipyard:
      return kShipyardProduces;
    case kKindLargeShipyard:
      return kLargeShipyardProduces;
    default:
      return {};
  }
}

bool can_produce(ObjectKind structure, ObjectKind kind) {
  for (ObjectKind k : produced_kinds(structure)) {
    if (k == kind) return true;
  }
  return false;
}

// Names only the direct requirement: the large shipyard asks for a shipyard, which in turn asks
// for a main base. The main base and all ships have none here.
std::optional<ObjectKind> build_prerequisite(ObjectKind structure) {
  switch (structure) {
    case kKindSupply:
    case kKindShipyard:
    case kKindDefence:
    case kKindRefinery:
      return kKindMainBase;
    case kKindLargeShipyard:
    case kKindLab:
      return kKindShipyard;
    default:
      return std::nullopt;
  }
}

}  // namespace sim
