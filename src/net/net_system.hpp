#pragma once
// The network system: the one place where queued commands reach the match.
#include "engine/ecs/world.hpp"

namespace net {

// Takes the local player's queued commands and applies them to the match while it is played;
// without a network game that is all it does.
void net_system(engine::World& world);

}  // namespace net
