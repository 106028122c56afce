#include "net/net_system.hpp"

#include <utility>
#include <vector>

#include "input/state.hpp"
#include "net/net.hpp"
#include "sim/game_res.hpp"
#include "sim/player_commands.hpp"

namespace net {

void net_system(engine::World& world) {
  auto* state = world.try_resource<input::InputState>();
  if (state == nullptr) return;
  // The queue is emptied every frame: commands outside a played match are dropped, not kept.
  const std::vector<sim::CommandRecord> commands = std::exchange(state->queue, {});
  if (world.resource<sim::Phase>() != sim::Phase::Playing) return;
  sim::GameRes& game = world.resource<sim::GameRes>();
  for (const sim::CommandRecord& command : commands) {
    sim::apply_command(game, game.local_player, command);
  }
}

}  // namespace net
