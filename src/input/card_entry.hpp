#pragma once
// One position of the command card: a blank, or a button with its caption, costs and the
// action that pressing it performs. The card is computed from the selection; the HUD keeps
// and shows the entries.
#include <cstdint>
#include <optional>
#include <string>

namespace input {

struct CardButton {
  std::string label;
  std::string tooltip;  // for a disabled entry the reason
  char32_t hotkey = U' ';
  float money_cost = 0.0f;  // 0 = none
  float gas_cost = 0.0f;
  std::uint32_t supply_cost = 0;
  std::uint8_t action = 0;  // 0 … 9
  std::uint8_t param = 0;   // structure kind, ship kind or research topic
  std::uint16_t icon = 0;   // low byte the icon group, high byte the index
  bool disabled = false;
  bool active = false;
  friend bool operator==(const CardButton&, const CardButton&) = default;
};

// Empty: a blank cell of the grid.
using CardEntry = std::optional<CardButton>;

}  // namespace input
