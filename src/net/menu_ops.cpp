#include "net/menu_ops.hpp"

namespace net {

void menu_net_disconnect(engine::World&) {}
void menu_stop_lan_search(engine::World&) {}
void menu_host_lan_lobby(engine::World&, std::string_view) {}
void menu_start_lan_search(engine::World&) {}
void menu_join_host(engine::World&, std::string_view, std::uint16_t) {}
void menu_join_via_webserver(engine::World&, std::string_view) {}
void menu_slot_choice(engine::World&, std::uint8_t, std::optional<std::uint8_t>) {}
void menu_set_status(engine::World&, std::string_view) {}

std::vector<sim::PlayerSpec> match_players(const std::vector<LobbySlot>& slots,
                                           std::uint64_t seed) {
  std::uint64_t state = seed;
  std::vector<sim::PlayerSpec> out;
  for (const LobbySlot& s : slots) {
    if (!occupied(s)) continue;
    std::uint8_t faction = s.faction;
    if (s.kind == SlotKind::Computer && s.random) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      faction = static_cast<std::uint8_t>((state >> 33) % 3);
    }
    out.push_back(sim::PlayerSpec{s.name, static_cast<std::uint8_t>(s.kind == SlotKind::Computer),
                                  faction, s.team});
  }
  return out;
}

}  // namespace net
