#pragma once
// Letter keys of the key bindings as the keyboard names them: by their place on a US layout.
#include <optional>

#include "engine/window/input.hpp"
#include "settings/key_bindings.hpp"

namespace input {

// The key of a letter A–Z; nothing for any other character.
std::optional<engine::KeyCode> letter_key(char32_t letter);

// Whether the letter's key is held, or went down this frame; false for a non-letter.
bool letter_held(const engine::Keyboard& keys, char32_t letter);
bool letter_went_down(const engine::Keyboard& keys, char32_t letter);

// The same for the letter bound to an action.
bool action_held(const engine::Keyboard& keys, settings::KeyAction action);
bool action_went_down(const engine::Keyboard& keys, settings::KeyAction action);

// Either control key or either shift key is held.
bool ctrl_held(const engine::Keyboard& keys);
bool shift_held(const engine::Keyboard& keys);

}  // namespace input
