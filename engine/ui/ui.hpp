#pragma once
// User-interface nodes as entities. An entity with a `Node` is a box of the layout; its
// parent and children come from the world's hierarchy. Colours, text, images, visibility,
// z-order, picking and buttons are further components. Three systems keep the retained
// document in step with them (`ui_layout_system`), track the pointer over buttons
// (`ui_interaction_system`) and hand the quads to draw to the renderer (`ui_quads`).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/document.hpp"

namespace engine::ui {

// --- Components

struct Node : Style {
  Node() = default;
  Node(const Style& s) : Style(s) {}  // NOLINT: a node is its style
};

struct BackgroundColor {
  Color color = kTransparent;
};

struct BorderColor {
  BorderColors colors{};
  BorderColor() = default;
  explicit BorderColor(Color c) : colors(border_all(c)) {}
  explicit BorderColor(const BorderColors& c) : colors(c) {}
};

struct Text : TextBlock {
  Text() = default;
  Text(const TextBlock& b) : TextBlock(b) {}  // NOLINT: a text is its block
};

// An image from the image store times a tint; without an image, the tint alone. Its natural
// size is the image's size in pixels.
struct ImageNode {
  Handle<Image> image;
  Color tint = kWhite;
};

struct Button {};

struct GlobalZIndex {
  int z = 0;
};

// Written by the interaction system on every entity with a Button.
struct ButtonState {
  Interaction state = Interaction::None;
};

// Written by the layout system: where the node ended up, in window pixels.
struct ComputedNode {
  Rect rect;     // border box
  Rect content;  // inside padding and border
  bool displayed = false;
};

// --- Resources

// The interface scale in use: the one chosen by the player, 0.8 to 1.5, or less in a window too
// small for it, down to kSmallestUiScale.
struct UiScale {
  float value = 1.0f;
};

// The window as the interface sees it: its size in physical pixels, the display's scale
// factor, and the pointer (physical pixels from the top-left corner). Copied from the
// window's resources when there is a window; tests set it themselves.
struct UiWindow {
  float width = 1600.0f, height = 900.0f;
  float scale_factor = 1.0f;
  PointerState pointer;
};

// Buttons whose interaction state changed this frame, in no particular order.
struct InteractionChanges {
  std::vector<Entity> entities;
  bool contains(Entity e) const;
};

// Fonts, glyph atlas and the document mirrored from the nodes.
class UiContext {
 public:
  explicit UiContext(std::filesystem::path asset_root);
  UiContext(UiContext&&) noexcept;
  UiContext& operator=(UiContext&&) noexcept;
  ~UiContext();

  // A font from the asset folder, loaded once per path.
  FontLoad font(const std::string& relative_path);
  // A font the installation ships: the fonts are how the asset root is found, so one that does
  // not load means a broken installation, and the process stops with the path and the reason.
  FontId required_font(const std::string& relative_path);

  FontLibrary& fonts() { return *fonts_; }
  GlyphAtlas& atlas() { return *atlas_; }
  Document& document() { return *document_; }
  NodeId node_of(Entity e) const;
  Entity entity_of(NodeId node) const;

 private:
  friend void ui_layout_system(World& world);
  friend void ui_overlay_system(World& world);
  std::filesystem::path asset_root_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<GlyphAtlas> atlas_;
  std::unique_ptr<Document> document_;
  std::unordered_map<std::string, FontId> by_path_;
  std::vector<NodeId> node_of_index_;
  std::vector<Entity> entity_of_node_;
  std::vector<NodeId> scratch_;
  Handle<Image> atlas_image_;
  // The document's quads as the renderer takes them, for one draw generation.
  std::vector<OverlayQuad> overlay_;
  std::uint64_t overlay_generation_ = 0;
};

// --- Systems

// Mirrors every node entity into the document and lays out what changed.
void ui_layout_system(World& world);
// Interaction states of the buttons from the pointer, and the list of changes.
void ui_interaction_system(World& world);
// The quads of the current frame, in painting order.
const std::vector<Quad>& ui_quads(World& world);
// Hands the quads to the renderer's overlay and the new glyphs to the atlas image.
void ui_overlay_system(World& world);

// The topmost node entity under the pointer, and whether the pointer is over interface that
// keeps it from the world below.
Entity picked_entity(World& world);
bool pointer_over_ui(World& world);

// Registers the resources and systems: interaction before the game's update systems, layout
// after them, the hand-over to the renderer last.
void ui_plugin(App& app, const std::filesystem::path& asset_root);

}  // namespace engine::ui
