/*
 * Builds the German texts of the menu pages from the campaign, map and lobby data passed in and
 * from the current key bindings, keeping no state between calls. Campaign texts check the mission
 * index before they use it, and the button label and the facts both take the lock state from
 * mission_mark, so the two agree. Slot texts go through slot_at, whose null for an absent slot
 * becomes an empty text or an empty optional. A faction or strength number that picks a table
 * entry here falls back to a default one when it is out of range.
 */
#include "ui/menu_text.hpp"

#include <cmath>

#include "settings/key_bindings.hpp"
#include "settings/settings.hpp"
#include "sim/kinds.hpp"
#include "ui/names.hpp"
#include "ui/state.hpp"
#include "ui/texts.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace ui {

namespace {

// The bound key is appended as UTF-8, so a letter outside ASCII takes several bytes; that is why
// this returns a string and not a char.
std::string letter(settings::KeyTag tag) {
  std::string out;
  util::append_utf8(out, settings::bound_key({tag}));
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// The first entry of that name wins. The result points into the list, so it holds only while the
// list lives and is not changed.
const maps::MapDef* find_map(const std::vector<maps::MapDef>& list, std::string_view name) {
  for (const maps::MapDef& m : list) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// A faction number outside the known ones is read as faction 0, which keeps the lookup of the
// traits in range.
std::string_view money_word(std::uint8_t faction) {
  return sim::faction_traits(faction < sim::kFactionCount ? faction : 0).money_word;
}

// The null check and the bounds check must both come before the indexing. The pointer refers to
// the vector behind the view and is not to be kept once that vector changes.
const net::LobbySlot* slot_at(const SlotView& view, std::uint64_t s) {
  return view.slots && s < view.slots->size() ? &(*view.slots)[s] : nullptr;
}

}  // namespace

std::string_view size_name(float half_size) {
  static constexpr float kSizes[] = {220.0f, 300.0f, 420.0f, 560.0f};
  static constexpr std::string_view kNames[] = {"Klein", "Mittel", "Groß", "Riesig"};
  std::size_t best = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    // The strict comparison keeps the earlier entry on a tie: 360 is 60 away from both 300 and
    // 420, so it stays "Mittel". A NaN makes each comparison false and ends as "Klein".
    if (std::fabs(half_size - kSizes[i]) < std::fabs(half_size - kSizes[best])) best = i;
  }
  return kNames[best];
}

std::string_view ai_level_name(const sim::AiSettings& ai) {
  const std::optional<settings::AiPreset> preset = settings::matching_ai_preset(ai);
  // Values that match no preset as a whole count as custom.
  if (!preset) return "Benutzerdefiniert";
  switch (*preset) {
    case settings::AiPreset::Leicht:
      return "Leicht";
    case settings::AiPreset::Normal:
      return "Normal";
    case settings::AiPreset::Schwer:
      return "Schwer";
  }
  // Reached only by a preset value outside the three cases, so that each path returns a text.
  return "Benutzerdefiniert";
}

// The camera letters are joined without separators in the order up, left, down, right, so bindings
// on W, A, S and D read as "WASD". Each call asks for the keys again, so a changed binding shows
// in the next text.
std::string controls_line() {
  using settings::KeyTag;
  return "Linksklick/Ziehen: auswählen · Rechtsklick: bewegen, angreifen, abbauen, Sammelpunkt · " +
         letter(KeyTag::Attack) + " + Klick: Angriffsbewegung · " + letter(KeyTag::Stop) +
         " Stopp · " + letter(KeyTag::Hold) + " Halten\n" + letter(KeyTag::CamUp) +
         letter(KeyTag::CamLeft) + letter(KeyTag::CamDown) + letter(KeyTag::CamRight) +
         " / Pfeiltasten / Bildschirmrand: Kamera · " + letter(KeyTag::RotLeft) + "/" +
         letter(KeyTag::RotRight) +
         ": drehen · Mausrad: Zoom · Strg+1–9 Gruppe speichern · 1–9 wählen · Leertaste: zur "
         "Auswahl · " +
         letter(KeyTag::Pause) + " Pause";
}

LobbyMapText parse_lobby_map(std::string_view text) {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return {std::string(text), 0.0f};
  const std::optional<float> size = util::parse_f32(text.substr(bar + 1));
  // Infinity and NaN are turned into 0 too, so callers have one value to test for "no usable
  // size". "Alpha|420" gives "Alpha" and 420; "Alpha|" keeps the name, with 0 as the size.
  return {std::string(text.substr(0, bar)), size && std::isfinite(*size) ? *size : 0.0f};
}

std::string size_label(const MapLine& line) {
  std::string out = "Größe: ";
  out += size_name(line.shown);
  // The suffix says that the shown size is the map's own. The tolerance of half a unit compares
  // the floats loosely: 300.4 against 300 still gets the suffix, 301 does not.
  if (std::fabs(line.shown - line.listed) <= 0.5f) out += " (Karte)";
  return out;
}

std::string map_info(const maps::MapDef* listed) {
  if (!listed) return "";
  std::string out =
      listed->description + "  ·  " + std::to_string(listed->starts.size()) + " Startpunkte";
  if (!listed->walls.empty()) out += "  ·  " + std::to_string(listed->walls.size()) + " Felswände";
  return out;
}

MissionMark mission_mark(const campaign::CampaignDef& campaign, std::uint64_t mission,
                         const campaign::Progress& done) {
  // Done is tested before the lock, so a finished mission keeps its tick even if the unlock rule
  // would refuse it.
  if (done.contains(campaign::mission_id(campaign, mission))) return MissionMark::Done;
  if (!campaign::mission_unlocked(campaign, mission, done)) return MissionMark::Locked;
  return MissionMark::Open;
}

std::string mission_label(const campaign::CampaignDef& campaign, std::uint64_t mission,
                          const campaign::Progress& done) {
  if (mission >= campaign.missions.size()) return "";
  // Missions count from 0 inside and from 1 on screen: index 2 is shown as "3. " and its title.
  std::string out = std::to_string(mission + 1) + ". " + campaign.missions[mission].title;
  switch (mission_mark(campaign, mission, done)) {
    case MissionMark::Done:
      return out + "  ✓";
    case MissionMark::Locked:
      return out + "  · gesperrt";
    case MissionMark::Open:
      break;
  }
  return out;
}

std::string mission_title(const campaign::CampaignDef& campaign, std::uint64_t mission) {
  if (mission >= campaign.missions.size()) return "";
  return campaign.title + " · Mission " + std::to_string(mission + 1) + ": " +
         campaign.missions[mission].title;
}

std::string mission_briefing(const campaign::CampaignDef& campaign, std::uint64_t mission) {
  if (mission >= campaign.missions.size()) return "";
  const std::string& briefing = campaign.missions[mission].briefing;
  // The first mission's briefing also introduces the campaign, so its description goes in front,
  // set off by an empty line.
  return mission == 0 ? campaign.description + "\n\n" + briefing : briefing;
}

std::string mission_facts(const campaign::CampaignDef& campaign, std::uint64_t mission,
                          const campaign::Progress& done, const std::vector<maps::MapDef>& maps) {
  if (mission >= campaign.missions.size()) return "";
  const campaign::CampaignMission& m = campaign.missions[mission];

  std::string objective;
  switch (m.objective.variant) {
    case campaign::DestroyKind: {
      // Kind names depend on the faction. The target is named in the words of the mission's first
      // party, and in those of the campaign's own faction when no party is given.
      const std::uint8_t faction = m.parties.empty() ? campaign.faction : m.parties[0].faction;
      objective = "Ziel: alle feindlichen " +
                  std::string(sim::kind_name(faction, m.objective.kind)) + " zerstören";
      break;
    }
    case campaign::Survive:
      // The objective's value is in seconds here and is rounded to whole minutes before
      // formatting: 600 reads as 10, and 90 gives 1.5 and reads as 2.
      objective =
          "Ziel: " + util::fixed(std::round(m.objective.value / 60.0f), 0) + " Minuten durchhalten";
      break;
    case campaign::Mine:
      objective = "Ziel: " + util::fixed(m.objective.value, 0) + " " +
                  std::string(money_word(campaign.faction)) + " abbauen";
      break;
    case campaign::Build:
      objective = "Ziel: " + std::to_string(m.objective.count) + "× " +
                  std::string(sim::kind_name(campaign.faction, m.objective.kind)) + " errichten";
      break;
    // Any other variant is described as the destruction of all enemy structures.
    default:
      objective = "Ziel: alle feindlichen Strukturen zerstören";
      break;
  }

  // The lock text brings its own line break, so an unlocked mission adds no empty line at the end.
  const std::string lock = mission_mark(campaign, mission, done) == MissionMark::Locked
                               ? "\nGesperrt – schließe zuerst die vorige Mission ab."
                               : "";

  // The size is looked for in three steps: the mission's own half-size if it is above 1, then the
  // effective one of the listed map of that name, then 300. A mission without a size on an
  // unlisted map is therefore shown as "Mittel".
  float size = 300.0f;
  if (m.half_size > 1.0f) {
    size = m.half_size;
  } else if (const maps::MapDef* listed = find_map(maps, m.map_name)) {
    size = maps::effective_half_size(*listed);
  }
  const std::string map_line = "Karte: " + m.map_name + " (" + std::string(size_name(size)) + ")";

  static constexpr std::string_view kStrength[] = {"Leicht", "Normal", "Schwer"};
  // A strength number of 3 or more is shown as "Normal", which also keeps the index inside the
  // table.
  const std::string_view strength = kStrength[m.ai_preset < 3 ? m.ai_preset : 1];

  const std::uint8_t stage = m.stage;
  const std::vector<std::uint8_t> none;
  // What is new at a stage is the difference from the stage before: stage 3 shows its unlocks
  // without those of stage 2. Stages 0 and 1 compare against empty lists, so the tables are not
  // asked for a stage below 1 here and all their unlocks count as new.
  const std::vector<std::uint8_t> prev_kinds =
      stage >= 2 ? campaign::campaign_unit_unlocks(stage - 1) : none;
  const std::vector<std::uint8_t> prev_topics =
      stage >= 2 ? campaign::campaign_research_unlocks(stage - 1) : none;
  std::string available =
      "Verfügbar: " +
      join(new_unit_names(campaign::campaign_unit_unlocks(stage), prev_kinds, campaign.faction),
           ", ");
  const std::vector<std::string> research =
      new_research_names(campaign::campaign_research_unlocks(stage), prev_topics, campaign.faction);
  // A stage without new topics gets no research line, while the line of units is written in any
  // case.
  if (!research.empty()) available += "\nForschung: " + join(research, ", ");

  return objective + "   ·   " + map_line + "   ·   Stärke: " + std::string(strength) + "\n" +
         available + lock;
}

std::string lobby_status_line(const std::vector<net::LobbySlot>& slots, const maps::MapDef* map) {
  // No refusal gives an empty text, to which the map's warning below can still be added.
  std::string out = net::check_lobby_start(slots).value_or("");
  if (map) {
    std::size_t occupied = 0;
    for (const net::LobbySlot& slot : slots) occupied += net::occupied(slot) ? 1 : 0;
    // The warning needs more occupied slots than start points: four on a map with four starts is
    // fine, a fifth brings it up. It stands beside the refusal and does not replace it.
    if (map->starts.size() < occupied) {
      if (!out.empty()) out += "  ·  ";
      out += "Die Karte hat nur " + std::to_string(map->starts.size()) +
             " Startpunkte – weitere Spieler starten ohne eigenes Rohstofffeld.";
    }
  }
  return out;
}

std::string_view faction_display_name(std::uint8_t faction) {
  return kFactionTexts[faction < kFactionTexts.size() ? faction : 0].name;
}

std::string slot_name_text(const SlotView& view, std::uint64_t s) {
  const net::LobbySlot* slot = slot_at(view, s);
  if (!slot) return "";
  switch (slot->kind) {
    case net::SlotKind::Player: {
      // An unset own slot equals no index, so no row is then marked "(du)". A player's name in the
      // slots may come from another machine and is cleaned before it is shown; the settings' name
      // stands in for an own slot still without one.
      if (view.own == s) {
        const std::string name = slot->name.empty() ? std::string(view.player_name)
                                                    : settings::sanitize_player_name(slot->name);
        return name + " (du)";
      }
      return settings::sanitize_player_name(slot->name);
    }
    case net::SlotKind::Computer:
      // The number is the plain slot index, without the 1 that the team text adds.
      return "Computer " + std::to_string(s);
    case net::SlotKind::Closed:
      return "– geschlossen –";
    case net::SlotKind::Open:
      break;
  }
  // Open slots leave the switch and land here, where the tab decides: on the LAN a person may
  // still join, elsewhere the place is simply free.
  return view.lan_tab ? "– wartet auf Mitspieler –" : "– frei –";
}

std::string slot_kind_text(const SlotView& view, std::uint64_t s) {
  const net::LobbySlot* slot = slot_at(view, s);
  if (!slot) return "";
  switch (slot->kind) {
    case net::SlotKind::Player:
      return "Mitspieler";
    case net::SlotKind::Computer:
      return "Computer";
    case net::SlotKind::Closed:
      return "Geschlossen";
    case net::SlotKind::Open:
      break;
  }
  return view.lan_tab ? "Offen" : "+ Gegner";
}

std::optional<std::uint8_t> slot_shown_faction(const SlotView& view, std::uint64_t s) {
  const net::LobbySlot* slot = slot_at(view, s);
  if (!slot) return std::nullopt;
  // Unless the local user is a guest, their own row follows the faction in the view and not the
  // one stored in the slot. A guest sees the slot's value, as for other players.
  if (view.own == s && !view.guest) return view.own_faction;
  // The random flag hides the faction for computers only; for other kinds of slot the stored one
  // is returned.
  if (slot->kind == net::SlotKind::Computer && slot->random) return std::nullopt;
  return slot->faction;
}

std::string slot_faction_text(const SlotView& view, std::uint64_t s) {
  // This check has to come first, because an empty optional below can mean a random faction as
  // well as an absent slot. Without it, rows past the end would read "Zufall".
  if (!slot_at(view, s)) return "";
  const std::optional<std::uint8_t> faction = slot_shown_faction(view, s);
  return faction ? std::string(faction_display_name(*faction)) : "Zufall";
}

std::string slot_team_text(const SlotView& view, std::uint64_t s) {
  const net::LobbySlot* slot = slot_at(view, s);
  if (!slot) return "";
  // Teams are stored from 0, so team 0 is shown as "Team 1".
  return "Team " + std::to_string(static_cast<unsigned>(slot->team) + 1);
}

}  // namespace ui
