/*
 * Maps capital letters to keys and tells whether they are held or went down. The action versions
 * look up the bound letter at each call and then go the same way as a plain letter.
 */
#include "input/keys.hpp"

#include <cstdint>

namespace input {

std::optional<engine::KeyCode> letter_key(char32_t letter) {
  // Lower-case letters fall outside the range too, so callers must pass capitals.
  if (letter < U'A' || letter > U'Z') return std::nullopt;
  // Relies on KeyA to KeyZ having consecutive values: C is 2 after A, which gives KeyA + 2.
  return static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::KeyA) +
                                      static_cast<std::uint16_t>(letter - U'A'));
}

bool letter_held(const engine::Keyboard& keys, char32_t letter) {
  const auto key = letter_key(letter);
  return key && keys.pressed(*key);
}

bool letter_went_down(const engine::Keyboard& keys, char32_t letter) {
  const auto key = letter_key(letter);
  return key && keys.just_pressed(*key);
}

bool action_held(const engine::Keyboard& keys, settings::KeyAction action) {
  return letter_held(keys, settings::bound_key(action));
}

bool action_went_down(const engine::Keyboard& keys, settings::KeyAction action) {
  return letter_went_down(keys, settings::bound_key(action));
}

bool ctrl_held(const engine::Keyboard& keys) {
  return keys.pressed(engine::KeyCode::ControlLeft) || keys.pressed(engine::KeyCode::ControlRight);
}

bool shift_held(const engine::Keyboard& keys) {
  return keys.pressed(engine::KeyCode::ShiftLeft) || keys.pressed(engine::KeyCode::ShiftRight);
}

}  // namespace input
