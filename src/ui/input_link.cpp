// Where the HUD meets the input module: the command card of the selection and the kind
// descriptions. Until the input module is part of the build, the card stays empty and the
// panel shows no description line.
#include "ui/input_link.hpp"

#include "ui/hud.hpp"

namespace ui {

std::vector<input::CardEntry> hud_command_card(const sim::MatchState&, const input::InputState&) {
  return {};
}

std::string_view role_text(std::uint8_t) {
  return {};
}

}  // namespace ui
