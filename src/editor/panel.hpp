#pragma once
// The map editor's panel and input: the name field, the seven tools, mirror and size, the map
// buttons, the status line, clicks on the 3D preview and typing of the map name. The systems
// act only while the editor is open (the match is an editor preview).
#include <cstdint>
#include <optional>

#include "editor/editor.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/text.hpp"
#include "input/hud_strip.hpp"

namespace editor {

// The panel's root node.
struct ERoot {};

// A button of the panel.
struct EBtn {
  enum class Kind : std::uint8_t {
    Name = 0,
    Tool = 1,
    Mirror = 2,
    Size = 3,
    New = 4,
    Previous = 5,
    Next = 6,
    Save = 7,
    TestGame = 8,
  };
  Kind kind = Kind::Name;
  std::uint8_t tool = 0;  // the tool of a Tool button
};

// A text the panel rewrites: 0 map name, 1 mirror label, 2 size label, 3 map counts, 4 status.
struct EText {
  std::uint8_t slot = 0;
};

// One button of the panel's column or rows; `slot` marks its label as a rewritten text.
engine::Entity editor_button(engine::World& world, engine::ui::FontId bold, engine::Entity parent,
                             std::string_view label, EBtn button,
                             std::optional<std::uint8_t> slot = std::nullopt);

// Start-up: the panel, hidden.
void setup_editor_ui(engine::World& world);

// The second chain, in this order.
void editor_keys(engine::World& world);
void editor_buttons(engine::World& world);
void editor_mouse(engine::World& world);
void editor_ui(engine::World& world);

// The label of the standard size nearest to a half-size ("Klein", "Mittel", "Groß",
// "Riesig"; the smaller on a tie) and the size the size button goes to next.
std::string_view size_label(float half_size);
float next_size(float half_size);

// Whether a click at (x, y) logical pixels may reach the map: not on the panel at interface
// scale `scale`, and inside the strip between the game's top and bottom bars.
bool click_reaches_map(float x, float y, const input::HudStrip& strip, float scale);

}  // namespace editor
