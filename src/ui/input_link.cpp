// Where the HUD meets the input module: the command card of the selection and the kind
// descriptions come from there.
#include "ui/input_link.hpp"

#include "input/card.hpp"
#include "ui/hud.hpp"

namespace ui {

std::vector<input::CardEntry> hud_command_card(const sim::MatchState& game,
                                               const input::InputState& state) {
  return input::command_card(game, state);
}

std::string_view role_text(std::uint8_t kind) {
  return input::kind_description(kind);
}

}  // namespace ui
