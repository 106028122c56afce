#pragma once
// What the network system reads and writes of the input and the camera, held here until
// those modules keep it in their own resources: the local command queue, and where the
// camera goes (with the input reset) when a match starts.
// The network system's adapter is the one place that reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/session.hpp"
#include "sim/command.hpp"

namespace net {

struct LocalStandIn {
  std::vector<sim::CommandRecord> commands;
  std::optional<util::Vec2> camera_start;
  std::uint32_t input_resets = 0;
};

}  // namespace net
