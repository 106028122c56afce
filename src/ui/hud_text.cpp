/*
 * Turns the state of a match into what the HUD displays: German texts, colours, and the
 * PanelRecord behind the selection panel. Most functions only read the match and return a value;
 * take_player_message is the exception, as it removes messages from the match and writes to
 * UiState. hud_player picks the player whose view is described, and most texts start from it.
 * panel_record chooses one of four fillers, for a single object, a group, a resource field or the
 * general overview. Indexes and kinds are checked or clamped before they reach a table.
 */
#include <algorithm>
#include <string>

#include "sim/combat.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "ui/hud.hpp"
#include "ui/texts.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"

namespace ui {
namespace {

std::string f0(float v) {
  return util::fixed(v, 0);
}

// An unknown player and an unknown faction number both fall back to faction 0, so the result can
// be used for lookups without a further check.
std::uint8_t faction_of(const sim::MatchState& game, std::uint64_t player) {
  const std::uint8_t f = player < game.players.size() ? game.players[player].faction : 0;
  return f < sim::kFactionCount ? f : 0;
}

// Pads to two digits but never cuts: 7 gives 07 and 125 stays 125.
std::string two_digits(std::uint64_t v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 1, '0');
  return s;
}

// There are no hours; the minutes simply go on. 3725 seconds give 62 and a rest of 5, shown as
// 62:05.
std::string minutes_seconds(std::uint64_t total) {
  return two_digits(total / 60) + ":" + two_digits(total % 60);
}

// The separator goes before every part but the first, so an empty list gives an empty text and a
// single part stands alone.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// True for opponents only: the player's own objects and those of team mates both give false.
bool other_team(const sim::MatchState& game, std::uint64_t owner, std::uint64_t local) {
  return owner != local && sim::team_of(game, owner) != sim::team_of(game, local);
}

// The group goes into the low byte and the index into the high byte. Kind 5 in group 3 becomes 3 +
// 256 * 5 = 1283, and the largest pair, 255 and 255, still fits into 16 bits.
constexpr std::uint16_t icon_id(std::uint8_t group, std::uint8_t index) {
  return static_cast<std::uint16_t>(group + 256 * index);
}
// In this group the index is an object kind, in the emblem group below it is a faction.
constexpr std::uint8_t kKindIconGroup = 3;
constexpr std::uint8_t kEmblemGroup = 9;

// Indexed by faction, like kDroneBase below. object_panel limits the faction to 0 to 2 before it
// reads either table.
constexpr std::array<std::string_view, 3> kSupplyNames = {"Flottenkapazität", "Schwarmgröße",
                                                          "Konstrukt-Limit"};
constexpr std::array<std::uint32_t, 3> kDroneBase = {6, 9, 5};

}  // namespace

// Works out the colour of every player once, for the many lookups that follow. The object keeps a
// pointer to the match, which therefore must outlive it, and the stored colours don't follow later
// changes.
PlayerColours::PlayerColours(const sim::MatchState& match) : game(&match) {
  by_player.reserve(match.players.size());
  for (std::uint64_t p = 0; p < match.players.size(); ++p) {
    const util::Vec3 c = sim::relation_color(match, p);
    by_player.push_back({c.x, c.y, c.z});
  }
}

// An owner beyond the player list is worked out on the spot from the match, so any number gets a
// colour.
Rgb PlayerColours::of(std::uint64_t owner) const {
  if (owner < by_player.size()) return by_player[owner];
  const util::Vec3 c = sim::relation_color(*game, owner);
  return {c.x, c.y, c.z};
}

// The limits themselves belong to the lower step: exactly 0.6 is yellow and exactly 0.3 is red.
engine::ui::Color hull_colour(float fraction) {
  if (fraction > 0.6f) return {0.36f, 1.0f, 0.54f, 1.0f};
  if (fraction > 0.3f) return {1.0f, 0.82f, 0.3f, 1.0f};
  return {1.0f, 0.35f, 0.3f, 1.0f};
}

// A local player past the end is clamped to the last one: 5 in a match of two gives 1. Without
// players the result is 0, which is then no valid index, so callers must check for that before
// they index.
std::uint64_t hud_player(const sim::MatchState& game) {
  if (game.players.empty()) return 0;
  return std::min<std::uint64_t>(game.local_player, game.players.size() - 1);
}

// Times below zero are shown as 00:00.
std::string clock_text(float seconds) {
  return minutes_seconds(util::sat_cast<std::uint64_t>(std::max(seconds, 0.0f)));
}

// The cap is shown as at most 200, so a player with 230 reads 200 behind the slash. The used
// amount is shown as it is.
std::string supply_text(const sim::Player& player) {
  return std::to_string(player.supply_used) + "/" +
         std::to_string(std::min<std::uint32_t>(player.supply_cap, 200));
}

// Composes own name, faction, opponents and allies. A single opponent appears by name, several as
// a count and none as a dash.
std::string match_line(const sim::MatchState& game, std::string_view settings_name) {
  if (game.model_show) return "MODELLSCHAU – ALLE FRAKTIONEN";
  const std::uint64_t local = hud_player(game);
  const std::vector<std::string> opponents = opponent_names(game);
  std::string against;
  if (opponents.size() == 1) {
    against = opponents[0];
  } else if (opponents.empty()) {
    against = "–";
  } else {
    // Counts opponents who aren't defeated yet. With three opponents, one of them beaten, the text
    // reads 2 von 3 Gegnern.
    std::size_t standing = 0;
    const std::uint8_t own_team = sim::team_of(game, game.local_player);
    for (std::uint64_t p = 0; p < game.players.size(); ++p) {
      if (p != game.local_player && sim::team_of(game, p) != own_team &&
          !game.players[p].defeated) {
        ++standing;
      }
    }
    against = std::to_string(standing) + " von " + std::to_string(opponents.size()) + " Gegnern";
  }
  // The list of names can be shorter than the list of players; the name from the settings steps in
  // then.
  const std::string own =
      local < game.names.size() ? game.names[local] : std::string(settings_name);
  std::string line =
      own + " (" + std::string(sim::faction_name(faction_of(game, local))) + ") vs " + against;
  std::vector<std::string> allies;
  const std::uint8_t team = game.players[local].team;
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    if (p == local || game.players[p].team != team) continue;
    // Players without a name get a number counted from one, so index 2 becomes Spieler 3.
    allies.push_back(p < game.names.size() ? game.names[p] : "Spieler " + std::to_string(p + 1));
  }
  if (!allies.empty()) line += " · mit " + join(allies, ", ");
  return line;
}

// Gives the mission title on the first line and the goal with its progress on the second. Without
// a mission or players the text is empty.
std::string objective_text(const sim::MatchState& game) {
  if (!game.mission || game.players.empty()) return {};
  const sim::MissionGoal& goal = game.mission->goal;
  const std::uint64_t local = hud_player(game);
  const std::uint8_t faction = faction_of(game, local);
  std::string line;
  switch (goal.kind) {
    case sim::kGoalDestroyKind: {
      // Names of kinds differ by faction, so the first matching enemy decides which name is shown.
      // Once none is left, the local player's faction supplies it. The kind is clamped to 19 for
      // the lookup only; the comparison uses the goal's own value.
      std::optional<std::uint8_t> shown_faction;
      std::uint64_t left = 0;
      for (const sim::SimObject& o : game.objects) {
        if (!o.alive || o.kind != goal.object_kind || !other_team(game, o.owner, local)) continue;
        if (!shown_faction) shown_faction = o.faction < 3 ? o.faction : 0;
        ++left;
      }
      line = "Zerstöre: " +
             std::string(sim::kind_name(shown_faction.value_or(faction),
                                        std::min<std::uint8_t>(goal.object_kind, 19))) +
             " (" + std::to_string(left) + " übrig)";
      break;
    }
    case sim::kGoalHoldOut:
      line = "Halte durch: noch " +
             minutes_seconds(util::sat_cast<std::uint64_t>(std::max(goal.value - game.time, 0.0f)));
      break;
    case sim::kGoalDeliver: {
      // A player without an entry in the statistics counts as having delivered nothing. The amount
      // is capped at the goal below, so 1200 of 1000 reads 1000 / 1000.
      const float mined = local < game.stats.size() ? game.stats[local].money_delivered : 0.0f;
      line = "Baue " + f0(goal.value) + " " + std::string(sim::faction_traits(faction).money_word) +
             " ab (" + f0(std::min(mined, goal.value)) + " / " + f0(goal.value) + ")";
      break;
    }
    case sim::kGoalOwnKind: {
      std::uint64_t have = 0;
      for (const sim::SimObject& o : game.objects) {
        // Buildings still under construction don't count. The number shown is capped at the goal,
        // so five of three reads 3 / 3.
        if (o.alive && o.finished && o.owner == local && o.kind == goal.object_kind) ++have;
      }
      line = "Errichte " + std::to_string(goal.count) + "× " +
             std::string(sim::kind_name(faction, std::min<std::uint8_t>(goal.object_kind, 19))) +
             " (" + std::to_string(std::min(have, goal.count)) + " / " +
             std::to_string(goal.count) + ")";
      break;
    }
    // Goals of any other kind are shown as the destruction of all enemy structures, counted over
    // every opposing team.
    default: {
      std::uint64_t left = 0;
      for (const sim::SimObject& o : game.objects) {
        if (o.alive && sim::is_structure(o.kind) && other_team(game, o.owner, local)) ++left;
      }
      line = "Zerstöre alle feindlichen Strukturen (" + std::to_string(left) + " übrig)";
      break;
    }
  }
  return game.mission->title + "\n" + line;
}

// The result holds a team, not a player, so a win by an ally's hand counts as well. A match still
// running, one without a winner and one without players all give false.
bool match_won(const sim::MatchState& game) {
  if (!game.result || *game.result == sim::kNoWinner || game.players.empty()) return false;
  return *game.result == game.players[hud_player(game)].team;
}

std::string end_title(const sim::MatchState& game) {
  return match_won(game) ? "SIEG" : "NIEDERLAGE";
}

// The figures are the same for every match. With a mission, its title and a sentence on the
// outcome, chosen by match_won, go in front.
std::string end_stats(const sim::MatchState& game) {
  const std::uint64_t local = hud_player(game);
  const sim::PlayerStats stats = local < game.stats.size() ? game.stats[local] : sim::PlayerStats{};
  const std::string numbers = "Spielzeit: " + clock_text(game.time) +
                              "\nAbgebaut: " + f0(stats.money_delivered) + " " +
                              std::string(sim::faction_traits(faction_of(game, local)).money_word) +
                              "\nStrukturen gebaut: " + std::to_string(stats.structures_placed) +
                              "\nFeinde zerstört: " + std::to_string(stats.kills) +
                              "   Verluste: " + std::to_string(stats.units_lost);
  if (!game.mission) return numbers;
  return game.mission->title +
         (match_won(game)
              ? "\n\nMission abgeschlossen – die nächste Mission ist freigeschaltet.\n\n"
              : "\n\nMission gescheitert – versuche es erneut.\n\n") +
         numbers;
}

// Walks from the newest message back and shows the first one meant for the local player. The older
// ones for that player are dropped with it, while messages for others stay in the list.
void take_player_message(sim::MatchState& game, UiState& state, float dt) {
  const std::uint64_t local = hud_player(game);
  for (auto it = game.messages.rbegin(); it != game.messages.rend(); ++it) {
    if (it->player != local) continue;
    state.message_line = it->text;
    state.message_timer = 4.0f;
    // The text has to be copied before this, since the entry it points to is erased too. The loop
    // must end right after, because erasing invalidates its iterator.
    std::erase_if(game.messages, [&](const sim::PlayerMessage& m) { return m.player == local; });
    break;
  }
  // Runs on every call, also the one that has just set the 4 seconds. The timer may fall below
  // zero, and the text itself isn't cleared here.
  state.message_timer -= dt;
}

// Money decides whether a price is shown at all; gas and supply are added only when they aren't
// zero. Costs of 150, 50 and 2 give 150 · 50 Gas · 2▲.
std::string card_cost_text(const input::CardEntry& entry) {
  if (entry.blank || !(entry.money_cost > 0.0f)) return {};
  std::string text = f0(entry.money_cost);
  if (entry.gas_cost > 0.0f) text += " · " + f0(entry.gas_cost) + " Gas";
  if (entry.supply_cost != 0) text += " · " + std::to_string(entry.supply_cost) + "▲";
  return text;
}

// Having exactly the price is enough. Supply isn't considered here, only money and gas.
bool card_affordable(const input::CardEntry& entry, const sim::Player& player) {
  return !(player.money < entry.money_cost || player.gas < entry.gas_cost);
}

// Brings the list to exactly kCardSlots entries: a shorter one is filled up with default entries,
// a longer one loses its tail. Entry k then belongs to the button with index k.
std::vector<input::CardEntry> card_slots_of(std::vector<input::CardEntry> card) {
  card.resize(kCardSlots);
  return card;
}

namespace {

// The selection holds indexes into the objects and may still name dead or vanished ones. They are
// left out, and the order of the rest is kept, which group_panel relies on for its portrait.
std::vector<std::uint64_t> live_selection(const sim::MatchState& game) {
  std::vector<std::uint64_t> live;
  live.reserve(game.selection.size());
  for (std::uint64_t i : game.selection) {
    if (i < game.objects.size() && game.objects[i].alive) live.push_back(i);
  }
  return live;
}

// A maximum of zero gives an empty bar instead of a division by zero. The result isn't clamped to
// 1.
float fraction(float part, float whole) {
  return whole > 0.0f ? part / whole : 0.0f;
}

// Describes one object. Values and role are shown for any owner, while queue, research and
// building progress appear only for the local player's objects. The index must be valid, which
// live_selection ensures for panel_record.
void object_panel(const sim::MatchState& game, std::uint64_t index, PanelRecord& p) {
  const sim::SimObject& o = game.objects[index];
  const std::uint64_t local = hud_player(game);
  // Clamped copies serve all the lookups by faction and kind below, so an unknown number still
  // finds a name.
  const std::uint8_t f = o.faction < 3 ? o.faction : 0;
  const std::uint8_t k = std::min<std::uint8_t>(o.kind, 19);
  const bool structure = sim::is_structure(k);
  p.mode = PanelMode::Object;
  p.title = sim::kind_name(f, k);
  p.subtitle = std::string(sim::kind_role_word(k)) + " · " + std::string(sim::faction_name(f));
  if (o.owner != local) p.subtitle += " · Feind";
  // Progress is a fraction and is shown in percent: 0.42 becomes 42 %.
  if (structure && !o.finished) p.subtitle += " · im Bau (" + f0(o.build_progress * 100.0f) + " %)";

  std::string& b = p.body;
  b = "Hülle " + f0(std::max(o.hull, 0.0f)) + "/" + f0(o.max_hull);
  if (o.max_shield > 0.0f) b += "    Schild " + f0(o.shield) + "/" + f0(o.max_shield);
  if (o.damage > 0.0f) b += "\nSchaden " + f0(o.damage) + "    Reichweite " + f0(o.range);
  if (!structure) {
    b += "    Tempo " + f0(o.speed);
    if (k == sim::kKindCarrier) {
      // The carrier stores its drones as object indexes, so those lost since have to be sorted out
      // here.
      std::uint64_t out = 0;
      for (std::uint64_t d : o.drones) {
        if (d < game.objects.size() && game.objects[d].alive) ++out;
      }
      const std::uint32_t research =
          o.owner < game.players.size() ? game.players[o.owner].research : 0;
      // The base depends on the faction and research adds to it, each project being one bit of the
      // owner's mask. Faction 1 with both projects reaches 9 + 3 + 4 = 16, faction 0 with the
      // hangars 6 + 4 = 10.
      std::uint32_t limit = kDroneBase[f];
      if (f == 1 && (research & (1u << sim::kResearchFactionA))) limit += 3;
      if (research & (1u << sim::kResearchHangars)) limit += 4;
      b += "    Drohnen " + std::to_string(out) + "/" + std::to_string(limit);
    }
    if (k == sim::kKindMiner && o.load > 0.0f) b += "    Ladung " + f0(o.load);
  }
  b += "\n";
  b += role_text(k);
  if (o.owner == local) {
    if (!o.queue.empty()) {
      const std::string name(sim::kind_name(f, std::min<std::uint8_t>(o.queue[0].kind, 19)));
      // Only the head of the queue is worked on. If it isn't in production, the text gives a full
      // supply as the reason, in the faction's own word for it.
      if (o.producing) {
        b += "\nIn Produktion: " + name + " – " + f0(o.work_progress * 100.0f) + " %";
      } else {
        b += "\nWartet: " + name + " – " + std::string(kSupplyNames[f]) + " voll";
      }
      p.queue = production_queue_rows(o);
    }
    if (k == sim::kKindLab && o.finished) {
      if (o.researching) {
        b += "\nForschung: " +
             std::string(sim::research_name(f, std::min<std::uint8_t>(o.research_type, 12))) +
             " – " + f0(o.work_progress * 100.0f) + " %";
        // Running research joins the same row of cells as production, with its progress, so the
        // panel needs no separate display.
        p.queue.push_back({o.work_progress, sim::kKindLab, true});
      } else {
        b += "\nBereit für neue Forschung.";
      }
      // This index is within range because panel_record returns early when there are no players.
      const std::uint32_t research = game.players[local].research;
      if (research != 0) b += "\nErforscht: " + join(researched_tech_names(research, f), ", ");
    }
    if (structure && !o.finished) {
      const std::string pct = f0(o.build_progress * 100.0f);
      // The factions build in different ways. Only the last branch depends on ships at the site,
      // so only there can the text report a halt and tell the player how to resume.
      if (f == 2) {
        b += "\nFaltsprung-Portal " + pct + " % – das Gebäude wird herangewarpt";
      } else if (f == 1) {
        b += "\nWächst " + pct + " % – das Bergbauschiff ist im Gebäude aufgegangen";
      } else {
        // The endings follow the number: 1 Bauschiff, but 3 Bauschiffe.
        const std::uint64_t n = sim::builders_at_site(game.objects, index);
        if (n == 0) {
          b += "\nBau " + pct +
               " % – unterbrochen: Bergbauschiff wählen und Rechtsklick auf die Baustelle";
        } else {
          b += "\nBau " + pct + " % – " + std::to_string(n) + " Bauschiff" + (n == 1 ? "" : "e") +
               " am Werk";
        }
      }
    }
  }
  p.portrait = icon_id(kKindIconGroup, k);
  p.hull = fraction(o.hull, o.max_hull);
  p.shield = o.max_shield > 0.0f ? o.shield / o.max_shield : 0.0f;
  p.bars = true;
}

// Sums up two or more objects. The list is taken by value because it is sorted and then moved into
// the record. It must not be empty, since its first entry is read and its size is a divisor.
void group_panel(const sim::MatchState& game, std::vector<std::uint64_t> live, PanelRecord& p) {
  p.mode = PanelMode::Group;
  std::vector<std::pair<std::string_view, std::uint64_t>> groups;
  float hull = 0.0f;
  for (std::uint64_t i : live) {
    const sim::SimObject& o = game.objects[i];
    const std::string_view name =
        sim::kind_name(o.faction < 3 ? o.faction : 0, std::min<std::uint8_t>(o.kind, 19));
    // Entries are matched by name, so the same kind from two factions is listed apart if the names
    // differ. The groups keep the order in which they first occur in the selection.
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
    if (it == groups.end()) {
      groups.emplace_back(name, 1);
    } else {
      ++it->second;
    }
    // Adds up fractions, not points, so every object weighs the same. One at 50 of 100 and one at
    // 1000 of 1000 give 1.5 / 2 = 0.75.
    hull += fraction(o.hull, o.max_hull);
  }
  const std::size_t n = live.size();
  p.title = std::to_string(n) + " AUSGEWÄHLT";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g) p.subtitle += " · ";
    p.subtitle += std::to_string(groups[g].second) + "× ";
    p.subtitle += groups[g].first;
  }
  // The grid has only kPanelRows cells, so three objects more than that are announced as +3
  // weitere.
  if (n > kPanelRows) p.body = "+" + std::to_string(n - kPanelRows) + " weitere";
  // Read before the sort below, so the portrait shows the object selected first and not the one in
  // the first cell.
  p.portrait = icon_id(kKindIconGroup, std::min<std::uint8_t>(game.objects[live[0]].kind, 19));
  p.hull = hull / static_cast<float>(n);
  p.shield = 0.0f;
  p.bars = true;
  sort_selection_rows(live, game);
  p.rows = std::move(live);
}

// The caller has checked that r exists and that the field is active.
void field_panel(const sim::MatchState& game, std::uint64_t r, PanelRecord& p) {
  const sim::ResourceField& field = game.fields[r];
  const std::uint64_t local = hud_player(game);
  const std::uint8_t f = faction_of(game, local);
  const sim::FactionTraits& traits = sim::faction_traits(f);
  const std::string resource(field.gas ? traits.gas_word : traits.money_word);
  p.mode = PanelMode::Field;
  p.title = field.gas ? "GASGEYSIR" : "ASTEROID";
  p.subtitle = (field.gas ? "Vorkommen · " : "Rohstoffe · ") + resource;
  p.body = "Verbleibend: " + f0(field.amount) + " von " + f0(field.start_amount) + " " + resource;
  for (const sim::Deposit& d : game.deposits) {
    // A deposit with a single member would only repeat the line above and is skipped. The first
    // larger one that contains the field is used, and the search ends there.
    if (d.members.size() < 2 || std::find(d.members.begin(), d.members.end(), r) == d.members.end())
      continue;
    float amount = 0.0f, start = 0.0f;
    std::uint64_t active = 0;
    for (std::uint64_t m : d.members) {
      if (m >= game.fields.size()) continue;
      // The starting amount covers all members, the remaining one only those still active. Three
      // asteroids of 500, one exhausted and the others at 300 and 200, read 500 von 1500 in 2
      // Asteroiden.
      start += game.fields[m].start_amount;
      if (game.fields[m].active) {
        amount += game.fields[m].amount;
        ++active;
      }
    }
    p.body += "\nGanzes Feld: " + f0(amount) + " von " + f0(start) + " " + resource + " in " +
              std::to_string(active) + " Asteroiden";
    break;
  }
  // Counts own ships that are mining at this very field. Ships with the same order in another
  // state, such as on their way, aren't included.
  std::uint64_t miners = 0;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.owner != local || !sim::is_ship(o.kind)) continue;
    // The order is a variant; get_if gives null for every other order, so the test below has to
    // come before the access.
    const auto* mine = std::get_if<sim::order::Mine>(&o.order);
    if (mine && mine->field == r && mine->state == sim::order::kMineMining) ++miners;
  }
  if (miners > 0) {
    p.body += "\n" + std::to_string(miners) + " eigene" + (miners == 1 ? "s" : "") +
              " Bergbauschiff" + (miners == 1 ? "" : "e") + " baut hier ab";
  }
  p.body += "\n\nTipp: Bergbauschiffe wählen und mit Rechtsklick hierher schicken.";
  p.portrait = icon_id(kEmblemGroup, f);
  // The divisor is at least 1, which avoids a division by zero for a field that started empty.
  p.hull = std::clamp(field.amount / std::max(field.start_amount, 1.0f), 0.0f, 1.0f);
  p.shield = 0.0f;
  p.bars = true;
}

// Shown when neither a live object nor an active field is chosen. It counts the player's living
// objects, and buildings are included while still under construction.
void overview_panel(const sim::MatchState& game, PanelRecord& p) {
  const std::uint64_t local = hud_player(game);
  const std::uint8_t f = faction_of(game, local);
  std::uint64_t miners = 0, warships = 0, structures = 0;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.owner != local) continue;
    if (o.kind == sim::kKindMiner) ++miners;
    // Kinds 1 to 8 and 17 to 19 count as warships. A new kind outside these ranges would be
    // missing from the total until it is added here.
    if ((o.kind >= 1 && o.kind <= 8) || (o.kind >= 17 && o.kind <= 19)) ++warships;
    if (sim::is_structure(o.kind)) ++structures;
  }
  const sim::PlayerStats stats = local < game.stats.size() ? game.stats[local] : sim::PlayerStats{};
  p.mode = PanelMode::Overview;
  p.title = sim::faction_name(f);
  p.subtitle = kFactionTexts[f].motto;
  p.body =
      "Bergbauschiffe: " + std::to_string(miners) + "   Kampfschiffe: " + std::to_string(warships) +
      "   Strukturen: " + std::to_string(structures) + "\nAbgebaut: " + f0(stats.money_delivered) +
      "   Zerstört: " + std::to_string(stats.kills) +
      "   Verloren: " + std::to_string(stats.units_lost) +
      "\n\nTipp: Doppelklick wählt alle Einheiten dieses Typs auf dem Bildschirm.";
  p.portrait = icon_id(kEmblemGroup, f);
  p.hull = 1.0f;
  p.shield = 0.0f;
  // There is no single object whose hull could be shown, so the bars are switched off and the hull
  // value above is only a filler.
  p.bars = false;
}

}  // namespace

// Live selected objects come first, then the given field, then the overview. Dead entries don't
// count: if one of three selected ships is left, it gets the panel for a single object. Without
// players the record stays at its defaults, which spares the fillers that check.
PanelRecord panel_record(const sim::MatchState& game, std::optional<std::uint64_t> field) {
  PanelRecord p;
  if (game.players.empty()) return p;
  std::vector<std::uint64_t> live = live_selection(game);
  if (live.size() == 1) {
    object_panel(game, live[0], p);
  } else if (live.size() >= 2) {
    group_panel(game, std::move(live), p);
  } else if (field && *field < game.fields.size() && game.fields[*field].active) {
    field_panel(game, *field, p);
  } else {
    overview_panel(game, p);
  }
  return p;
}

}  // namespace ui
