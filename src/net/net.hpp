#pragma once
// The LAN game as the other systems see it.
#include <cstdint>

#include "engine/ecs/world.hpp"

namespace net {

// This machine's network role (sim::kNetNone … sim::kNetGuestMatch).
std::uint8_t net_role(engine::World& world);

}  // namespace net
