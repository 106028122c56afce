#pragma once
// The retained user interface: nodes with layout, colours, text and images; painting order,
// pointer picking, button interaction and the list of quads to draw. Independent of the
// entity world and of the GPU, so all of it is testable headless; the world systems mirror
// their components into it and the renderer draws its quads.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ui/atlas.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/text.hpp"

namespace engine::ui {

enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };
enum class Interaction : std::uint8_t { None, Hovered, Pressed };

struct BorderColors {
  Color left, right, top, bottom;
  bool operator==(const BorderColors&) const = default;
};
constexpr BorderColors border_all(Color c) {
  return {c, c, c, c};
}

// Whether the pointer sees a node. A node is only ever hit where it paints a surface
// (background, border, image) or where it is a button; text alone is not hit. `pickable`
// false lets the pointer through to whatever lies below, `blocks` false lets it reach lower
// nodes as well.
struct Pickable {
  bool pickable = true;
  bool blocks = true;
  bool operator==(const Pickable&) const = default;
};

struct NodeLook {
  Color background = kTransparent;
  BorderColors border{};
  Visibility visibility = Visibility::Inherited;
  std::optional<int> global_z;  // painted above everything of lower z, whatever the tree
  Pickable pickable{};
  bool button = false;  // takes an interaction state
  bool operator==(const NodeLook&) const = default;
};

struct ImageContent {
  std::uint64_t image = 0;            // the renderer's image, as a key it turns back; 0 is none
  float width = 0.0f, height = 0.0f;  // natural size in logical pixels
  Color tint = kWhite;
  bool operator==(const ImageContent&) const = default;
};

enum class QuadTexture : std::uint8_t { Solid, Glyphs, Image };

struct Quad {
  float x0, y0, x1, y1;  // window pixels
  float u0, v0, u1, v1;  // atlas pixels for glyphs, 0..1 for images
  Color color;
  QuadTexture texture;
  std::uint64_t image;
};

struct PointerState {
  float x = 0.0f, y = 0.0f;
  bool inside = false;        // the cursor is over the window
  bool left_down = false;     // held
  bool left_pressed = false;  // went down this frame
};

class Document final : private ContentMeasure {
 public:
  Document(FontLibrary& fonts, GlyphAtlas& atlas) : fonts_(fonts), atlas_(atlas) {}

  NodeId create(const Style& style = {});
  void remove(NodeId node);  // with its subtree
  void add_child(NodeId parent, NodeId child) { tree_.add_child(parent, child); }
  void set_children(NodeId parent, std::span<const NodeId> children);
  // Setters compare first: writing an unchanged value costs no layout and no drawing.
  void set_style(NodeId node, const Style& style) { tree_.set_style(node, style); }
  void set_look(NodeId node, const NodeLook& look);
  void set_text(NodeId node, const TextBlock& text);
  void set_image(NodeId node, const ImageContent& image);
  void clear_content(NodeId node);

  const LayoutTree& tree() const { return tree_; }
  const NodeLook& look(NodeId node) const { return nodes_.at(node).look; }

  // Lays out what changed; the scale multiplies every length and font size. True when any
  // node may have moved.
  bool update_layout(float viewport_w, float viewport_h, float scale);

  // Topmost displayed, visible, pickable node that is hit, if any.
  std::optional<NodeId> pick(float x, float y);
  // The pointer is over a node that keeps it from the world below.
  bool blocks_pointer(float x, float y);

  // New interaction states of the buttons; returns the buttons whose state changed.
  const std::vector<NodeId>& update_interaction(const PointerState& pointer);
  Interaction interaction(NodeId node) const { return nodes_.at(node).interaction; }

  // Quads in painting order. Rebuilt only when something visible changed; the generation
  // grows with every rebuild.
  const std::vector<Quad>& draw();
  std::uint64_t draw_generation() const { return draw_generation_; }
  bool visible(NodeId node) const;  // displayed and not hidden
  const std::vector<NodeId>& paint_order();
  std::size_t shaped_last_update() const { return shaped_; }

 private:
  struct Item {
    NodeLook look;
    enum class Content : std::uint8_t { None, Text, Image } content = Content::None;
    TextBlock text;
    ImageContent image;
    ShapedText shaped;
    bool shaped_valid = false;
    TextLayout arranged;
    float arranged_width = -1.0f;
    bool arranged_valid = false;
    // The arranged glyphs with their atlas places, valid for one atlas generation.
    struct Glyph {
      float pen_x, baseline;
      AtlasGlyph atlas;
      std::uint16_t span;
      std::uint32_t line;
    };
    std::vector<Glyph> glyphs;
    std::uint32_t glyphs_generation = 0;
    bool glyphs_valid = false;
    Interaction interaction = Interaction::None;
    bool visible = false;  // computed
    int z = 0;             // computed
    bool alive = false;
  };

  Size measure(NodeId node, float max_width) override;
  void ensure_order();
  bool hit(NodeId node, float x, float y) const;
  NodeId target(NodeId node) const;
  void emit_rect(const Rect& r, const Rect& clip, Color c);
  void emit_border(const Rect& r, const Style& s, const BorderColors& colors, const Rect& clip);
  // `outer` is the ancestors' clip, `own` the node's own clip inside it.
  void emit_text(NodeId node, Item& item, const Rect& outer, const Rect& own);

  FontLibrary& fonts_;
  GlyphAtlas& atlas_;
  LayoutTree tree_;
  std::vector<Item> nodes_;
  std::vector<NodeId> paint_;
  std::vector<NodeId> changed_;
  std::vector<Quad> quads_;
  float scale_ = 1.0f;
  bool order_dirty_ = true, draw_dirty_ = true;
  std::uint32_t atlas_generation_ = 0;
  std::size_t shaped_ = 0;
  std::uint64_t draw_generation_ = 0;
};

// The interface scale the player may choose.
inline float clamp_ui_scale(float s) {
  if (!(s == s)) return 1.0f;
  return s < 0.8f ? 0.8f : (s > 1.5f ? 1.5f : s);
}

// The smallest interface scale a layout is done at: below the player's choices, for a window
// too small to hold the interface at the smallest of them.
inline constexpr float kSmallestUiScale = 0.5f;

// The interface scale a layout is done at: the player's range, reaching down to
// kSmallestUiScale where the window needs it.
inline float clamp_used_ui_scale(float s) {
  if (!(s == s)) return 1.0f;
  return s < kSmallestUiScale ? kSmallestUiScale : (s > 1.5f ? 1.5f : s);
}

}  // namespace engine::ui
