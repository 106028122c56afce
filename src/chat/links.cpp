// What the chat reads of its neighbours. Where a neighbour has not joined the game yet, the
// answer is the one that holds while it is absent, until its resource can be read here.
#include "chat/systems.hpp"
#include "input/state.hpp"
#include "net/net.hpp"
#include "net/state.hpp"

namespace chat {

// Spawned ships appear about the camera's focus; without a camera, about the map's centre.
Focus camera_focus(engine::World& world) {
  const input::CamState* cam = world.try_resource<input::CamState>();
  return cam ? Focus{cam->focus_x, cam->focus_z} : Focus{};
}

// Without the LAN game nothing is sent; the role still comes from the network module.
ChatNet chat_net(engine::World& world) {
  net::Net* net = world.try_resource<net::Net>();
  if (net == nullptr) return ChatNet{net::net_role(world), {}};
  return ChatNet{
      net::net_role(world), [net](std::string_view sender, std::string_view text) {
        net::net_send(*net, net_proto::msg::Chat{std::string(sender), std::string(text)});
      }};
}

}  // namespace chat
