#pragma once
// One owner of the keyboard at a time. The text fields (the settings window, the map editor's
// name, the match's chat line, the lobby chat's line, the LAN browser's address) and the game's
// own keys (camera, orders, command card) never share the keys of a frame: the topmost field
// that is shown and has the focus takes them all, and nothing else sees them. Every system that
// reads keys asks `keyboard_owner` first.
#include <cstdint>

#include "engine/ecs/world.hpp"

namespace input {

// From the top down: where several claim the keyboard, the first of this list wins.
enum class KeyOwner : std::uint8_t {
  UpdateDialog,  // the update dialog over the menu: it types nothing, and nothing under it does
  Settings,      // the settings window, over the menu or a match
  EditorName,    // the map editor's name field while it types (the chat closes meanwhile)
  Chat,          // the match's chat line while it is open
  LobbyChat,     // the lobby chat's line on the LAN page, once clicked
  HostAddress,   // the LAN browser's address field while it is on screen
  Game,          // no field: the keys steer the camera and give orders
};

// What the fields claim at one moment: each is shown and has the focus.
struct KeyClaims {
  bool update_dialog = false;
  bool settings = false;
  bool editor_name = false;
  bool chat = false;
  bool lobby_chat = false;
  bool host_address = false;
};

KeyOwner key_owner(const KeyClaims& claims);

// What the world's fields claim now.
KeyClaims key_claims(engine::World& world);

// Resource: the owner of the keys of one frame (`engine::Time::frame`).
struct KeyboardFocus {
  KeyOwner owner = KeyOwner::Game;
  std::uint64_t frame = 0;
  bool decided = false;
};

// The owner of this frame's keys. It is decided at the frame's first question, from what the
// fields claim before any of them acted, so a field that lets go during the frame (the chat
// closed by Enter, the settings window by Escape) keeps the rest of the frame's keys from the
// others. A world without the resource or the clock decides afresh at every question.
KeyOwner keyboard_owner(engine::World& world);

// A field that took the focus during the frame (the chat opened by Enter, the lobby chat's line
// clicked) has the rest of the frame's keys, unless a field above it holds them.
void take_keyboard(engine::World& world, KeyOwner owner);

}  // namespace input
