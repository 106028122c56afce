#pragma once
// The network system as the frame loop runs it: after the simulation, before the phase
// change, in every phase and role. With no network game it is what applies the local
// player's commands to the match.
#include <functional>

#include "engine/ecs/world.hpp"
#include "net/session.hpp"

namespace net {

// Observers of the snapshot traffic for tools and tests; the game registers none.
struct NetHooks {
  std::function<void(const Bytes& shared)> snapshot_sent;
  std::function<void(const sim::MatchState& match, const net_proto::SnapshotBody& body)>
      snapshot_applied;
  std::function<void(std::uint64_t player)> command_applied;
};

void net_system(engine::World& world);

}  // namespace net
