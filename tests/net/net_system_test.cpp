/*
 * Runs the network system against a world filled by hand and looks at what it leaves in the other
 * resources. The first pass has a default Net and one queued local move: the game's objects must
 * change and the input queue must end up empty. The second pass turns the same Net into a lobby
 * host and feeds it events through a channel, whose effect shows up as a chat line.
 */
#include "net/net_system.hpp"

#include <gtest/gtest.h>

#include "chat/chat.hpp"
#include "engine/app/app.hpp"
#include "input/state.hpp"
#include "maps/builtin.hpp"
#include "net/net.hpp"
#include "settings/settings.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "ui/state.hpp"

namespace {

TEST(NetSystem, ReadsTheWorldsResources) {
  engine::World world;
  world.insert_resource(
      sim::new_game({{"A", 0, 0, 0}, {"B", 1, 1, 1}}, {}, 3, maps::builtin_maps()[0]));
  world.insert_resource(sim::Phase::Playing);
  world.insert_resource(sim::Paused{});
  world.insert_resource(settings::Settings{});
  world.insert_resource(engine::Time{0.05f, 0.05f, 0.05, 1});
  // Asked before a Net resource exists, so a world without networking must answer with a role
  // instead of failing.
  EXPECT_EQ(net::net_role(world), sim::kNetNone);
  world.insert_resource(net::Net{});
  world.insert_resource(ui::default_ui_state(campaign::Progress{}));
  world.insert_resource(ui::MapList{maps::builtin_maps()});
  world.insert_resource(chat::ChatState{});
  world.insert_resource(input::CamState{});
  input::InputState local;
  const sim::GameRes& game = world.resource<sim::GameRes>();
  std::vector<std::uint64_t> mine;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    if (game.objects[i].owner == 0 && game.objects[i].kind == sim::kKindMiner) mine.push_back(i);
  }
  local.queue.push_back(sim::CommandRecord{mine, sim::cmd::Move{{0, 0}, 0}});
  world.insert_resource(std::move(local));
  // This has to be a copy: game refers to the resource inside the world and changes along with it.
  const auto before = game.objects;
  net::net_system(world);
  EXPECT_NE(world.resource<sim::GameRes>().objects, before);
  EXPECT_TRUE(world.resource<input::InputState>().queue.empty());

  // A host's notices reach the chat.
  net::Net& net = world.resource<net::Net>();
  net.role = net::NetRole::HostLobby;
  auto [tx, rx] = engine::platform::channel<net::NetEvent>();
  net.events = std::make_shared<net::Inbox<net::NetEvent>>(std::move(rx));
  net::OutgoingQueue q = net::make_outgoing_queue();
  // Connected goes in ahead of the frame with the same id, 4; the notice takes the name Bo from
  // that Hello.
  tx.send(net::event::Connected{4, q.sender});
  tx.send(net::event::Frame{net_proto::encode_net_message(net_proto::msg::Hello{13, 0, "Bo"}), 4});
  net::net_system(world);
  const chat::ChatState& chat = world.resource<chat::ChatState>();
  ASSERT_FALSE(chat.lines.empty());
  EXPECT_EQ(chat.lines.back().text, "Bo ist der Lobby beigetreten.");
  EXPECT_EQ(chat.lines.back().colour, chat::kNoticeColour);

  world.resource<net::Net>().role = net::NetRole::GuestMatch;
  EXPECT_EQ(net::net_role(world), sim::kNetGuestMatch);
}

}  // namespace
