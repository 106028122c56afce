#pragma once
// List builders of the selection panel, the top bar and the campaign page. Each reads the
// match without changing it and returns a fresh list.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/game_res.hpp"

namespace ui {

// Ships before structures, then by kind, then by object index; a stable sort of `rows`.
// Every entry must be an index of the object list.
void sort_selection_rows(std::vector<std::uint64_t>& rows, const sim::MatchState& game);

// The names of the research types whose bit is set, in type order, for the faction.
std::vector<std::string> researched_tech_names(std::uint32_t research, std::uint8_t faction);

// One text per opponent of the local player, in player order: the name (or "Spieler {}"),
// with " ✝" after a defeated one.
std::vector<std::string> opponent_names(const sim::MatchState& game);

// The entries of `rows` whose object is of `kind`, in their order.
std::vector<std::uint64_t> keep_kind(const std::vector<std::uint64_t>& rows,
                                     const sim::MatchState& game, std::uint8_t kind);

struct QueueRow {
  float progress = 0.0f;
  std::uint8_t kind = 0;
  bool active = false;
  friend bool operator==(const QueueRow&, const QueueRow&) = default;
};

// One row per production entry; only the head carries the progress and the producing flag.
std::vector<QueueRow> production_queue_rows(const sim::SimObject& structure);

}  // namespace ui
