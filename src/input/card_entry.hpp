#pragma once
// One position of the command card: a blank, or a button with its caption, costs and the
// action that pressing it performs. The card is computed from the selection; the HUD keeps
// and shows the entries.
#include <cstdint>
#include <string>

namespace input {

struct CardEntry {
  bool blank = true;
  std::string label;
  std::string tooltip;  // for a disabled entry the reason
  char32_t hotkey = U' ';
  float money_cost = 0.0f;  // 0 = none
  float gas_cost = 0.0f;
  std::uint32_t supply_cost = 0;
  std::uint8_t action = 0;  // 0 … 9
  std::uint8_t param = 0;   // structure kind, ship kind or research topic
  std::uint16_t icon = 0;   // icon group + 256 × index
  bool disabled = false;
  bool active = false;  // its armed order or placement is the current one
  friend bool operator==(const CardEntry&, const CardEntry&) = default;
};

}  // namespace input
