/*
 * Builds the command buttons for the player's current selection and carries out a press on one.
 * `command_card` reads the match and the input state and returns a fresh list: ship commands and
 * building sites if a ship is selected, otherwise production and research of the selected
 * structures. `press_card_button` takes one such entry and either arms a mode in `InputState` or
 * appends a command record to its queue. Apart from messages to the player, a press leaves the
 * match itself untouched.
 */
#include "input/card.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "input/selection.hpp"
#include "settings/key_bindings.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"

namespace input {

namespace {

using settings::KeyAction;
using settings::KeyTag;

// Indexed by kind number, so the order must follow the kinds. Neighbouring literals without a
// comma join into one text; a lost comma would shift each later description by one and leave the
// last one empty without a compile error.
constexpr std::array<std::string_view, sim::kKindCount> kKindDescriptions = {
    "Baut Asteroiden ab und errichtet Strukturen.",
    "Sehr schnell, enorme Sichtweite, kaum bewaffnet.",
    "Schnelles Kampfschiff, stark in Gruppen.",
    "Schnellfeuer-Flak: doppelter Schaden gegen kleine Schiffe.",
    "Schwer gepanzert, hohe Feuerkraft, große Reichweite.",
    "Langsame Artillerie: 2,5-facher Schaden gegen Strukturen.",
    "Repariert eigene Schiffe und Strukturen in der Nähe.",
    "Startet automatisch Drohnen gegen Ziele in Reichweite.",
    "Gigantisches Flaggschiff mit Breitseiten.",
    "Vom Träger gestartete Drohne.",
    "Produziert Bergbauschiffe, nimmt Rohstoffe an, +10 Kapazität.",
    "Erhöht die Kapazität um 8.",
    "Produziert Aufklärer, Jäger, Fregatten, Torpedoboote, Kampfschiffe und Bomber.",
    "Produziert Reparaturschiffe, Schildkreuzer, Schlachtkreuzer, Träger und Schlachtschiffe.",
    "Automatische Verteidigungsanlage.",
    "Erforscht Waffen, Schilde, Antrieb, Sonderfähigkeiten und schaltet Bomber und "
    "Schlachtschiffe frei.",
    "Nimmt das Gas aus Gasgeysiren an. Bergbauschiffe per Rechtsklick auf einen Geysir "
    "schicken.",
    "Schwere Torpedos: 1,8-facher Schaden gegen große Schiffe, gegen kleine kaum wirksam.",
    "Schutzfeld: eigene und verbündete Schiffe in der Nähe erleiden 30 % weniger Schaden.",
    "Großkampfschiff mit drei schweren Geschütztürmen – eine Nummer kleiner, schneller und "
    "günstiger als das Schlachtschiff.",
};

// A research topic on the card: its description (by faction), fixed letter and icon index.
struct ResearchEntry {
  // Indexed by faction number; topics that do the same for each faction repeat their text.
  std::array<std::string_view, sim::kFactionCount> tooltip;
  char32_t key;
  std::uint8_t icon_index;
};

// Shared by the three successive levels of the weapon topics, as `kArmour` is for the armour
// topics.
constexpr std::string_view kWeapons = "+15 % Schaden für alle Schiffe und Verteidigungsanlagen.";
constexpr std::string_view kArmour = "+15 % Hülle und Schilde für alle Schiffe.";

// Indexed by topic number, the same numbers the group tables below hold. Letters may repeat where
// entries never share a card: topics 0 to 2 show one at a time, and topics 11 and 12 belong to the
// large shipyard, so their G and J do not meet those of the lab.
constexpr std::array<ResearchEntry, sim::kResearchCount> kResearch = {{
    {{kWeapons, kWeapons, kWeapons}, U'J', 0},
    {{kWeapons, kWeapons, kWeapons}, U'J', 0},
    {{kWeapons, kWeapons, kWeapons}, U'J', 0},
    {{kArmour, kArmour, kArmour}, U'K', 1},
    {{kArmour, kArmour, kArmour}, U'K', 1},
    {{kArmour, kArmour, kArmour}, U'K', 1},
    {{"+15 % Tempo für alle Schiffe.", "+15 % Tempo für alle Schiffe.",
      "+15 % Tempo für alle Schiffe."},
     U'U',
     2},
    {{"Schaltet den Bau von Bombern frei.", "Schaltet den Bau von Bombern frei.",
      "Schaltet den Bau von Bombern frei."},
     U'B',
     3},
    {{"Schaltet den Bau von Schlachtschiffen frei.", "Schaltet den Bau von Schlachtschiffen frei.",
      "Schaltet den Bau von Schlachtschiffen frei."},
     U'O',
     3},
    {{"Schilde laden schon nach 2 s statt 6 s und dreimal so schnell nach.",
      "Träger starten 3 Drohnen mehr und brüten doppelt so schnell nach.",
      "+35 % Schildstärke für alle Schiffe."},
     U'R',
     4},
    {{"+20 % Reichweite für alle Schiffe und Verteidigungsanlagen.",
      "Hüllen heilen sich dreimal so schnell.",
      "+25 % Schaden für Kampfschiffe und Schlachtschiffe."},
     U'G',
     4},
    {{"Träger tragen 4 Drohnen mehr (Menschen: 6 → 10).",
      "Träger tragen 4 Drohnen mehr (Menschen: 6 → 10).",
      "Träger tragen 4 Drohnen mehr (Menschen: 6 → 10)."},
     U'G',
     4},
    {{"Schlachtkreuzer feuern alle 15 s eine schwere Salve mit vierfachem Schaden.",
      "Schlachtkreuzer feuern alle 15 s eine schwere Salve mit vierfachem Schaden.",
      "Schlachtkreuzer feuern alle 15 s eine schwere Salve mit vierfachem Schaden."},
     U'J',
     0},
}};

// The research groups of the lab and of the large shipyard; each shows its first open topic.
constexpr std::array<std::array<std::int8_t, 3>, 7> kLabGroups = {{
    {0, 1, 2},
    {3, 4, 5},
    {6, -1, -1},
    {7, -1, -1},
    {8, -1, -1},
    {9, -1, -1},
    {10, -1, -1},
}};
// The -1 slots mean "no topic". They keep the rows as long as those of `kLabGroups`, so that
// `research_entries` can view either table through one span type.
constexpr std::array<std::array<std::int8_t, 3>, 2> kLargeShipyardGroups = {{
    {11, -1, -1},
    {12, -1, -1},
}};

// The build groups of the ship card; each starts a row.
constexpr std::array<std::array<std::int8_t, 3>, 3> kBuildGroups = {{
    {10, 16, 11},
    {12, 13, -1},
    {14, 15, -1},
}};

// The group goes into the low byte and the index into the high byte: group 10 with index 4 gives
// 10 + 1024 = 1034. Kind icons pass the faction number as group, so the `kIcon` constants below
// must stay different from all faction numbers.
constexpr std::uint16_t icon_id(std::uint8_t group, std::uint8_t index) {
  return static_cast<std::uint16_t>(group + 256 * index);
}

constexpr std::uint8_t kIconAttack = 4;
constexpr std::uint8_t kIconStop = 5;
constexpr std::uint8_t kIconHold = 6;
constexpr std::uint8_t kIconMine = 7;
constexpr std::uint8_t kIconCancel = 8;
constexpr std::uint8_t kIconResearch = 10;
constexpr std::uint8_t kIconPatrol = 11;

bool bit(std::uint32_t word, unsigned b) {
  // Shifting a 32-bit word by 32 or more is undefined, so such a number reads as not set.
  return b < 32 && ((word >> b) & 1u) != 0;
}

// Fills the parts common to all buttons. Costs, supply and the active and disabled marks keep
// their defaults until the caller sets them.
CardEntry button(std::string label, std::string_view tooltip, char32_t hotkey, std::uint8_t action,
                 std::uint8_t param, std::uint16_t icon) {
  CardEntry e;
  e.blank = false;
  e.label = std::move(label);
  e.tooltip = std::string(tooltip);
  e.hotkey = hotkey;
  e.action = action;
  e.param = param;
  e.icon = icon;
  return e;
}

// Fills the current row of five with blank entries: 7 entries become 10, while 5 or 10 stay as
// they are.
void pad_row(std::vector<CardEntry>& card) {
  while (card.size() % 5 != 0) card.emplace_back();
}

// Whether the player owns an alive, finished structure of the kind.
bool owns_finished(const sim::MatchState& game, std::uint64_t player, std::uint8_t kind) {
  return std::any_of(game.objects.begin(), game.objects.end(), [&](const sim::SimObject& o) {
    return o.alive && o.finished && o.owner == player && o.kind == kind;
  });
}

// Emits the four general orders first, then mining and the building sites if the selection holds a
// miner. The positions matter because rows are five wide: with "Abbauen" the first row is exactly
// full.
void ship_card(const sim::MatchState& game, const InputState& state,
               std::span<const std::uint64_t> own, std::vector<CardEntry>& card) {
  const sim::Player& player = game.players[game.local_player];
  const sim::Faction f = player.faction;
  card.push_back(button("Angriff", "Angriffsbewegung: greift alles auf dem Weg an.",
                        settings::bound_key({KeyTag::Attack}), kCardArmAttack, 0,
                        icon_id(kIconAttack, 0)));
  // Marks the button while its mode is armed; the patrol and building buttons do the same with
  // their own state.
  card.back().active = state.attack_armed;
  card.push_back(button("Stopp", "Alle Befehle abbrechen.", settings::bound_key({KeyTag::Stop}),
                        kCardStop, 0, icon_id(kIconStop, 0)));
  card.push_back(button("Halten", "Position halten, nur in Reichweite feuern.",
                        settings::bound_key({KeyTag::Hold}), kCardHold, 0, icon_id(kIconHold, 0)));
  card.push_back(button("Patrouille",
                        "Zwischen Standort und Zielpunkt pendeln und Feinde unterwegs angreifen. "
                        "Danach Zielpunkt anklicken.",
                        settings::bound_key({KeyTag::Patrol}), kCardArmPatrol, 0,
                        icon_id(kIconPatrol, 0)));
  card.back().active = state.patrol_armed;
  if (!has_miner(game, own)) return;
  card.push_back(button("Abbauen", "Zum nächsten Asteroiden schicken.",
                        settings::bound_key({KeyTag::Mine}), kCardMineNearest, 0,
                        icon_id(kIconMine, 0)));

  // Looked up once here, since each call may scan all objects of the match.
  const bool base = owns_finished(game, game.local_player, sim::kKindMainBase);
  const bool yard = owns_finished(game, game.local_player, sim::kKindShipyard);
  for (const auto& group : kBuildGroups) {
    // Starts each group on a new row. A group whose kinds are all locked adds nothing, so the next
    // call finds the row already complete and no empty row appears.
    pad_row(card);
    for (std::int8_t k : group) {
      if (k < 0) continue;
      const auto kind = static_cast<std::uint8_t>(k);
      // Locked kinds are left out and later ones move up, whereas a missing prerequisite below
      // keeps the button visible but disabled.
      if (bit(player.locked_kinds, kind)) continue;
      CardEntry e = button(std::string(sim::kind_name(f, kind)), kind_description(kind),
                           settings::bound_key(KeyAction::build(kind)), kCardArmPlacement, kind,
                           icon_id(f, kind));
      e.money_cost = sim::kind_money_cost(f, kind);
      e.gas_cost = sim::kind_gas_cost(f, kind);
      e.active = state.build_kind == kind;
      if (const auto needed = sim::build_prerequisite(kind)) {
        // Any prerequisite other than the main base is answered with the shipyard's state, so a
        // further prerequisite kind needs its own lookup here.
        const bool met = *needed == sim::kKindMainBase ? base : yard;
        if (!met) {
          e.disabled = true;
          // Replaces the description, because `press_card_button` shows the tooltip of a disabled
          // entry as the message to the player.
          e.tooltip = std::string("Benötigt: ").append(sim::kind_name(f, *needed));
        }
      }
      card.push_back(std::move(e));
    }
  }
}

// Adds one button per kind the structure can produce, in the order `produced_kinds` gives. Price
// is not checked here: a button the player cannot pay for stays enabled and is refused on the
// press.
void production_entries(const sim::MatchState& game, std::uint8_t structure,
                        std::vector<CardEntry>& card) {
  const sim::Player& player = game.players[game.local_player];
  const sim::Faction f = player.faction;
  for (sim::ObjectKind kind : sim::produced_kinds(structure)) {
    if (bit(player.locked_kinds, kind)) continue;
    CardEntry e =
        button(std::string(sim::kind_name(f, kind)), kind_description(kind),
               settings::bound_key(KeyAction::train(kind)), kCardProduce, kind, icon_id(f, kind));
    e.money_cost = sim::kind_money_cost(f, kind);
    e.gas_cost = sim::kind_gas_cost(f, kind);
    e.supply_cost = sim::kind_stats(kind).supply;
    // Stays empty for kinds that need no research. Only the bomber and the battleship depend on a
    // topic, and they are shown disabled until it is done.
    std::optional<sim::ResearchType> needs;
    if (kind == sim::kKindBomber) needs = sim::kResearchSiege;
    if (kind == sim::kKindBattleship) needs = sim::kResearchFlagship;
    if (needs && !bit(player.research, *needs)) {
      e.disabled = true;
      e.tooltip = std::string("Benötigt Forschung „")
                      .append(sim::research_name(f, *needs))
                      .append("“ im ")
                      .append(sim::kind_name(f, sim::kKindLab))
                      .append(".");
    }
    card.push_back(std::move(e));
  }
}

// Shows at most one topic per group, the first one not yet researched, so levels appear one after
// the other in the same place.
void research_entries(const sim::MatchState& game, std::span<const std::uint64_t> own,
                      std::uint8_t structure, std::vector<CardEntry>& card) {
  std::span<const std::array<std::int8_t, 3>> groups;
  if (structure == sim::kKindLab) groups = kLabGroups;
  if (structure == sim::kKindLargeShipyard) groups = kLargeShipyardGroups;
  // Other structures offer no research and leave the card unchanged.
  if (groups.empty()) return;
  const sim::Player& player = game.players[game.local_player];
  const sim::Faction f = player.faction;
  // One idle structure in the selection is enough to keep research available.
  const bool all_busy = std::all_of(own.begin(), own.end(),
                                    [&](std::uint64_t i) { return game.objects[i].researching; });
  for (const auto& group : groups) {
    std::optional<std::uint8_t> shown;
    for (std::int8_t t : group) {
      // With only topic 0 done, the group {0, 1, 2} shows topic 1. With all three done `shown`
      // stays empty and the group drops off the card.
      if (t >= 0 && !bit(player.research, static_cast<unsigned>(t))) {
        shown = static_cast<std::uint8_t>(t);
        break;
      }
    }
    // A locked topic hides its whole group; the search does not go on to a later level.
    if (!shown || bit(player.locked_research, *shown)) continue;
    const std::uint8_t t = *shown;
    const ResearchEntry& r = kResearch[t];
    // A faction number outside the table falls back to the first text instead of reading past the
    // array.
    const std::string_view description = r.tooltip[f < sim::kFactionCount ? f : 0];
    CardEntry e = button(std::string(sim::research_name(f, t)), description, r.key, kCardResearch,
                         t, icon_id(kIconResearch, r.icon_index));
    e.money_cost = sim::research_costs[t].money;
    e.gas_cost = sim::research_costs[t].gas;
    // A returned reason means the request would be refused. It takes precedence over the busy
    // note, so the tooltip carries one reason only.
    if (auto reason = sim::check_research_request(game, game.local_player, t)) {
      e.disabled = true;
      e.tooltip = std::string(description).append(" – ").append(*reason);
    } else if (all_busy) {
      e.disabled = true;
      e.tooltip = std::string(description).append(" – Forschungsbau ist beschäftigt.");
    }
    card.push_back(std::move(e));
  }
}

// Expects at least one selected structure, which `command_card` ensures before calling. The first
// one stands for the whole selection.
void structure_card(const sim::MatchState& game, std::span<const std::uint64_t> own,
                    std::vector<CardEntry>& card) {
  const std::uint8_t kind = game.objects[own.front()].kind;
  for (std::uint64_t i : own) {
    // Structures of different kinds share no commands here, so a mixed selection gets an empty
    // card.
    if (game.objects[i].kind != kind) return;
  }
  // An unfinished site offers nothing but its cancellation. It can use the stop key because this
  // card ends here, before the "Abbrechen" button that has the same key.
  if (!game.objects[own.front()].finished) {
    card.push_back(button("Bau abbrechen", "75 % der Kosten werden erstattet.",
                          settings::bound_key({KeyTag::Stop}), kCardCancelSite, 0,
                          icon_id(kIconCancel, 0)));
    return;
  }
  production_entries(game, kind, card);
  research_entries(game, own, kind, card);
  // One structure with a queued order or running research is enough to offer cancelling. The
  // button comes last, so its appearing and vanishing does not move the others.
  const bool busy = std::any_of(own.begin(), own.end(), [&](std::uint64_t i) {
    return !game.objects[i].queue.empty() || game.objects[i].researching;
  });
  if (busy) {
    card.push_back(button("Abbrechen", "Letzten Auftrag abbrechen (volle Erstattung).",
                          settings::bound_key({KeyTag::Stop}), kCardCancelLast, 0,
                          icon_id(kIconCancel, 0)));
  }
}

// The money and gas test of a press; false after telling the player what is missing.
bool can_afford(sim::MatchState& game, float money, float gas) {
  // Only compares; nothing is deducted here. Having exactly the price is enough. Money is tested
  // first, so a player short of both gets one message, about money.
  const sim::Player& player = game.players[game.local_player];
  const sim::FactionTraits& traits = sim::faction_traits(player.faction);
  if (player.money < money) {
    sim::push_player_message(game, game.local_player,
                             std::string("Nicht genug ").append(traits.money_word));
    return false;
  }
  if (player.gas < gas) {
    sim::push_player_message(game, game.local_player,
                             std::string("Nicht genug ").append(traits.gas_word));
    return false;
  }
  return true;
}

}  // namespace

std::string_view kind_description(std::uint8_t kind) {
  // An unknown kind gives an empty text instead of an access past the table.
  return kind < kKindDescriptions.size() ? kKindDescriptions[kind] : std::string_view();
}

std::vector<CardEntry> command_card(const sim::MatchState& game, const InputState& state) {
  std::vector<CardEntry> card;
  // The helpers above index `players` with `local_player` unchecked and rely on this test.
  if (game.local_player >= game.players.size()) return card;
  const Ids own = own_selected_ids(game);
  if (own.empty()) return card;
  // A single ship is enough for the ship card, even with structures selected beside it.
  const bool any_ship = std::any_of(
      own.begin(), own.end(), [&](std::uint64_t i) { return sim::is_ship(game.objects[i].kind); });
  if (any_ship) {
    ship_card(game, state, own, card);
  } else {
    structure_card(game, own, card);
  }
  return card;
}

// The entry may be older than the match state, so limits and prices are worked out again from
// `param` instead of being taken from the entry.
void press_card_button(sim::MatchState& game, InputState& state, const CardEntry& entry) {
  if (entry.blank || game.local_player >= game.players.size()) return;
  // The tooltip holds the reason for the block, as set when the card was built.
  if (entry.disabled) {
    sim::push_player_message(game, game.local_player, entry.tooltip);
    return;
  }
  const sim::Faction f = game.players[game.local_player].faction;
  // Appends one record for the whole group of ids. It returns nothing, which lets the cases below
  // end with `return queue(...)`.
  auto queue = [&](Ids ids, sim::CommandPayload payload) {
    state.queue.push_back(sim::CommandRecord{std::move(ids), std::move(payload)});
  };
  const std::uint8_t param = entry.param;
  switch (entry.action) {
    case kCardArmAttack:
      // Without a ship of the player's own the mode is not armed, since no one could carry out the
      // order.
      if (own_selected_ships(game).empty()) return;
      state.attack_armed = true;
      state.patrol_armed = false;
      // Arming an attack drops a pending patrol or placement; arming a patrol likewise drops a
      // pending attack or placement.
      state.build_kind = kNoBuild;
      return;
    case kCardStop:
      return queue(own_selected_ships(game), sim::cmd::Stop{});
    case kCardHold:
      return queue(own_selected_ships(game), sim::cmd::Hold{});
    case kCardMineNearest:
      return queue(own_selected_ships(game), sim::cmd::MineNearest{});
    case kCardArmPatrol:
      if (own_selected_ships(game).empty()) return;
      state.patrol_armed = true;
      state.attack_armed = false;
      state.build_kind = kNoBuild;
      return;
    case kCardArmPlacement:
      // Only a structure can wait for a place; the entry may come from the HUD's storage.
      if (!sim::is_structure(param)) return;
      if (!can_afford(game, sim::kind_money_cost(f, param), sim::kind_gas_cost(f, param))) return;
      // Only remembers the kind. No command is queued and nothing is paid at this point.
      state.build_kind = param;
      state.attack_armed = false;
      return;
    case kCardProduce:
      // Rejects numbers outside the kind range before they reach the cost lookup.
      if (param >= sim::kKindCount) return;
      // Covers money and gas only; the supply shown on the button is not tested here.
      if (!can_afford(game, sim::kind_money_cost(f, param), sim::kind_gas_cost(f, param))) return;
      return queue(own_selected_structures(game), sim::cmd::Produce{param});
    case kCardCancelSite:
      return queue(own_selected_structures(game), sim::cmd::CancelSite{});
    case kCardCancelLast:
      return queue(own_selected_structures(game), sim::cmd::CancelLast{});
    case kCardResearch:
      // Must come before the price check, which indexes `research_costs` with this number.
      if (param >= sim::kResearchCount) return;
      if (!can_afford(game, sim::research_costs[param].money, sim::research_costs[param].gas)) {
        return;
      }
      return queue(own_selected_structures(game), sim::cmd::Research{param});
    default:
      return;
  }
}

}  // namespace input
