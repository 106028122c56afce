/*
 * Turns match data into the flat lists that the interface prints. The functions keep no state and
 * do not call each other; rows are object indexes, so they are only good for the match they were
 * taken from.
 */
#include "ui/lists.hpp"

#include <algorithm>
#include <tuple>

#include "sim/kinds.hpp"

namespace ui {

void sort_selection_rows(std::vector<std::uint64_t>& rows, const sim::MatchState& game) {
  if (rows.size() < 2) return;
  const auto key = [&](std::uint64_t i) {
    const std::uint8_t kind = game.objects[i].kind;
    // Tuples compare from left to right and false sorts before true, which puts ships first; the
    // index settles ties within a kind.
    return std::tuple(sim::is_structure(kind), kind, i);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](std::uint64_t a, std::uint64_t b) { return key(a) < key(b); });
}

std::vector<std::string> researched_tech_names(std::uint32_t research, std::uint8_t faction) {
  std::vector<std::string> names;
  for (int t = 0; t < sim::kResearchCount; ++t) {
    if (research & (1u << t)) {
      names.emplace_back(sim::research_name(faction, static_cast<sim::ResearchType>(t)));
    }
  }
  return names;
}

std::vector<std::string> opponent_names(const sim::MatchState& game) {
  std::vector<std::string> out;
  const std::uint8_t own_team = sim::team_of(game, game.local_player);
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    // Allies are skipped along with the player.
    if (p == game.local_player || sim::team_of(game, p) == own_team) continue;
    // Numbers shown start at 1: index 2 without a name becomes "Spieler 3".
    std::string text = p < game.names.size() ? game.names[p] : "Spieler " + std::to_string(p + 1);
    if (game.players[p].defeated) text += " ✝";
    out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::uint64_t> keep_kind(const std::vector<std::uint64_t>& rows,
                                     const sim::MatchState& game, std::uint8_t kind) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i : rows) {
    // Indexes past the object list are dropped here, whereas sort_selection_rows needs valid ones.
    if (i < game.objects.size() && game.objects[i].kind == kind) out.push_back(i);
  }
  return out;
}

std::vector<QueueRow> production_queue_rows(const sim::SimObject& structure) {
  std::vector<QueueRow> rows;
  rows.reserve(structure.queue.size());
  for (std::size_t i = 0; i < structure.queue.size(); ++i) {
    if (i == 0) {
      rows.push_back({structure.work_progress, structure.queue[i].kind, structure.producing});
    } else {
      rows.push_back({0.0f, structure.queue[i].kind, false});
    }
  }
  return rows;
}

}  // namespace ui
