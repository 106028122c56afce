#pragma once
// What the menu and HUD buttons do, the host-address field, and the ways into and out of a
// match from the menu.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ecs/world.hpp"
#include "engine/window/input.hpp"
#include "net/lobby.hpp"
#include "ui/net_view.hpp"
#include "ui/state.hpp"

namespace ui {

inline constexpr std::size_t kHostAddressMax = 21;
inline constexpr std::string_view kNoLanPause = "Im LAN-Spiel gibt es keine Pause.";

// Every frame: the typed host address on the LAN browser page.
void ip_typing(engine::World& world);
// Applies a frame's key events to the address field; true when the state changed.
bool type_host_address(UiState& state, std::span<const engine::KeyEvent> events);

// Every frame: the join request, then each button whose interaction changed.
void ui_buttons(engine::World& world);
// The same for a given network view (the system passes `net_view(world)`).
void ui_buttons_with(engine::World& world, const NetView& net);

// The next value of the map-size button: none → 220 → 300 → 420 → 560 → none; a size that is
// none of these becomes none.
std::optional<float> next_map_size(std::optional<float> size);

// Every slot from 1 on that a human held or that was closed becomes open and empty; computers
// stay.
void free_guest_slots(std::vector<net::LobbySlot>& slots);

// --- Entering and leaving matches (the actions behind the buttons)

void start_single_match(engine::World& world, const NetView& net);
void start_mission(engine::World& world);
void enter_model_show(engine::World& world);
void enter_map_editor(engine::World& world);
void open_game_menu(engine::World& world, const NetView& net);
void resume_match(engine::World& world);
// Back to the main menu over a new background battle; a parked match stays.
void leave_to_menu(engine::World& world);

}  // namespace ui
