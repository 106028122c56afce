#pragma once
// The menus and the HUD: the node trees spawned once at start-up, the resources they share,
// and the per-frame systems that show the live state in them.
#include <cstdint>
#include <string>

#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/font.hpp"
#include "ui/markers.hpp"
#include "ui/net_view.hpp"
#include "ui/state.hpp"

namespace ui {

// Resource: the two fonts of every tree.
struct UiFonts {
  engine::ui::FontId regular = 0;  // "fonts/DejaVuSans.ttf"
  engine::ui::FontId bold = 0;     // "fonts/DejaVuSans-Bold.ttf"
};

inline constexpr std::uint32_t kMinimapSize = 200;
inline constexpr std::uint32_t kPreviewSize = 176;

// Resource: the HUD's minimap image, 200 × 200 sRGB RGBA, transparent at start.
struct MinimapImg {
  engine::Handle<engine::Image> image;
};

// Resource: the map preview of the set-up page, 176 × 176 sRGB RGBA, opaque black at start,
// and the key of the picture painted last (empty at start).
struct MapPreviewImg {
  engine::Handle<engine::Image> image;
  std::string preview_key;
};

// Start-up: loads the fonts, adds the two images, inserts the three resources, and spawns the
// five roots in their order: the unit-bar layer, the HUD, the end panel, the leave
// confirmation (global z 40) and the menu with its side panel and pages.
void setup_ui(engine::World& world);

// Every frame: which layers, pages and rows show, every live text of the menu, and the
// colours of its buttons and strips.
void ui_update(engine::World& world);
// The same for a given network view (the system passes `net_view(world)`).
void ui_update_with(engine::World& world, const NetView& net);

// Every menu frame: repaints the map preview when the map, its size, its content or the teams
// of the occupied slots changed.
void map_preview_system(engine::World& world);
void map_preview_with(engine::World& world, const NetView& net);

}  // namespace ui
