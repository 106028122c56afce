#include "net/net.hpp"

#include "sim/step.hpp"

namespace net {

// Without a network resource nobody is connected: the match is this machine's alone.
std::uint8_t net_role(engine::World&) {
  return sim::kNetNone;
}

}  // namespace net
