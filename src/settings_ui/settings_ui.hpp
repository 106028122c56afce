#pragma once
// The settings window "EINSTELLUNGEN": a node tree built once at start and shown over the menu
// or a running match while settings::SettingsOpen is set, the systems that answer its keys and
// buttons and keep its texts and colours current, and apply_settings, which carries every
// change of the settings record into the window, the lights, the camera, the interface scale
// and a running local match in the same frame.
//
// Per frame, in this order: settings_keys, settings_buttons, settings_ui_update,
// apply_settings. Start-up: setup_settings_ui.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/ecs/world.hpp"
#include "engine/ui/font.hpp"
#include "settings/screen.hpp"
#include "sim/game_res.hpp"

namespace settings {

// --- Components of the tree

// Without a tab the window's root; with a tab the page of that tab.
struct SNode {
  std::optional<std::uint32_t> tab;
};

// The full-window layer under the root: dims what lies behind the open window and keeps the
// pointer from it.
struct SLayer {};

struct SBtn {
  enum class Tag : std::uint8_t { Tab, Minus, Plus, Key, Name, Standard, Close, Model };
  Tag tag = Tag::Close;
  std::uint32_t value = 0;  // tab, row, key slot or model request; nothing for the others
  friend bool operator==(const SBtn&, const SBtn&) = default;
};

struct SText {
  enum class Tag : std::uint8_t { Row, Key, Name, KeyHelp, ModelStatus, Folders };
  Tag tag = Tag::Row;
  std::uint32_t value = 0;  // row or key slot
  friend bool operator==(const SText&, const SText&) = default;
};

// --- Systems

void setup_settings_ui(engine::World& world);
void settings_keys(engine::World& world);
void settings_buttons(engine::World& world);
void settings_ui_update(engine::World& world);
void apply_settings(engine::World& world);

// --- Builders of the tree

struct SettingsFonts {
  engine::ui::FontId regular = 0;
  engine::ui::FontId bold = 0;
};

// One row: label, "◀", value text, "▶".
void settings_row(engine::World& world, engine::Entity parent, SettingsFonts fonts,
                  std::uint32_t row);
// A 30 × 28 px button with an orange glyph.
engine::Entity settings_arrow_button(engine::World& world, engine::Entity parent,
                                     engine::ui::FontId bold, std::string_view glyph, SBtn btn);
// A text button; highlighted ones are orange with dark text.
engine::Entity settings_label(engine::World& world, engine::Entity parent, engine::ui::FontId bold,
                              std::string_view text, SBtn btn, bool highlight);

// --- The rules behind the systems, for the network cases and the tests

// The window's pause: opening pauses a match played here (never a running network match, and
// never one the player had already paused); closing resumes only a pause it set.
void settings_pause_rule(SettingsUi& ui, bool open, sim::Phase phase, sim::Paused& paused,
                         std::uint8_t net_role);

// Copies the computer block and the computers' income factor into a running local match;
// false, with the match untouched, for a network, campaign or menu match or one without
// active computers.
bool apply_ai_settings(const Settings& s, sim::GameRes& game, std::uint8_t net_role);

// The logical size, in interface pixels, that the largest screens need, as the screen-fit test
// measures them: down, the tallest menu page (a lobby's set-up with eight slots, its map
// preview and the start row) and the side panel with the resume entry; across, the host's
// lobby beside the side panel with its free places on one line each, and the HUD's bottom
// panel (minimap, a selection of twelve ships in two rows, command card).
inline constexpr float kUiRoomWidth = 1360.0f;
inline constexpr float kUiRoomHeight = 800.0f;

// The smallest window, in logical pixels: the room at the smallest offered scale, rounded up,
// where every page fits at that scale. On a display smaller than this the window is held only to
// the display's usable part, and the scale in use goes below the smallest offered one to fit.
inline constexpr int kMinWindowWidth =
    static_cast<int>(kUiRoomWidth * kUiScaleSteps.front() + 0.999f);
inline constexpr int kMinWindowHeight =
    static_cast<int>(kUiRoomHeight * kUiScaleSteps.front() + 0.999f);

// The interface scale actually used for the player's `chosen` one in a window of that size in
// physical pixels: the chosen scale, but at most the largest at which the window still holds
// kUiRoomWidth × kUiRoomHeight, below the smallest offered scale too in a window smaller than the
// room at that scale (down to engine::ui::kSmallestUiScale). The setting keeps the player's
// value; a larger window gives the chosen scale back.
float applied_ui_scale(float chosen, float width, float height, float scale_factor);

}  // namespace settings
