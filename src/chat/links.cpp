// What the chat reads of modules that have not joined the game yet. Each answer is the one
// that holds while its module is absent; it is replaced by a read of the module's resource
// when that lands.
#include "chat/systems.hpp"
#include "net/net.hpp"

namespace chat {

// The camera state is not in the game yet: ships appear about the map's centre.
Focus camera_focus(engine::World&) {
  return {};
}

// The map editor is not in the game yet: nobody else takes typed characters.
bool editor_name_editing(engine::World&) {
  return false;
}

// Without the LAN game nothing is sent; the role still comes from the network module.
ChatNet chat_net(engine::World& world) {
  return ChatNet{net::net_role(world), {}};
}

}  // namespace chat
