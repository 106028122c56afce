/*
 * Keeps one process-wide procedure pointer in an atomic and calls it in player order for computer
 * players still in the game.
 */
#include "sim/computer_players.hpp"

#include <atomic>

namespace sim {

namespace {
std::atomic<ComputerThink> g_think{nullptr};
}

void install_computer_think(ComputerThink think) {
  g_think.store(think, std::memory_order_release);
}

ComputerThink installed_computer_think() {
  return g_think.load(std::memory_order_acquire);
}

void run_computer_players(GameRes& game, float dt) {
  if (!game.computers_active) return;
  // Grown before the pointer is tested, so the records exist even when no procedure is installed;
  // the list is not shrunk.
  if (game.ai.size() < game.players.size()) game.ai.resize(game.players.size());
  const ComputerThink think = installed_computer_think();
  if (think == nullptr) return;
  // The procedure may change the player list's records but never its length.
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    const Player& player = game.players[p];
    if (player.computer && !player.defeated) think(game, p, dt);
  }
}

}  // namespace sim
